// The line store: lines kept as records in fixed-size blocks under a directory with a lookup cache,
// position marks that follow the text, and the host's marked-range lists.
#include "engine.h"

namespace ek {

// Callers pass overlapping ranges in both directions, so moveBytes has to behave like memmove. An
// empty move never reaches the host.
static void hostMove(Editor* ed, void* dst, const void* src, uint32_t n) {
  if (n) ed->iface->moveBytes(dst, src, n);
}

// Needed whenever blocks are added or removed or records change block: cur, curFirst and the
// cached offsets would otherwise name the wrong lines.
void LineStore::resetCache() {
  for (uint32_t i = 0; i < ndesc; ++i) dir[i].forget();
  cur = 0;
  curFirst = 1;
}

// A negative countCache means unknown, and the sum over the blocks is then taken once. Line
// inserts and deletes adjust a known count instead of dropping it.
uint32_t LineStore::lineCount() {
  if (countCache < 0) {
    uint64_t s = 0;
    for (uint32_t i = 0; i < ndesc; ++i) s += dir[i].count;
    countCache = int64_t(s);
  }
  return uint32_t(countCache);
}

void LineStore::locate(uint32_t n, uint32_t& d, uint32_t& off) {
  if (cur >= ndesc) {
    cur = 0;
    curFirst = 1;
  }
  while (cur > 0 && n < curFirst) {
    --cur;
    curFirst -= dir[cur].count;
  }
  while (cur + 1 < ndesc && n >= curFirst + dir[cur].count) {
    curFirst += dir[cur].count;
    ++cur;
  }
  d = cur;
  Desc& ds = dir[d];
  uint32_t idx = n - curFirst;
  uint32_t i = 0, o = 0;
  // Walk on from the nearest cached line at or before the target.
  auto consider = [&](int32_t ci, uint32_t co) {
    if (ci >= 0 && uint32_t(ci) <= idx && uint32_t(ci) >= i) {
      i = uint32_t(ci);
      o = co;
    }
  };
  // An index of -1 means no entry. With cached index 12 and earlier index 7, a target of 9 starts
  // at 7 and walks two records. Afterwards 9 is the cached one and 12 the earlier one, so earlier
  // may lie behind cached; methods that resize a record have to drop it then.
  consider(ds.cachedIndex, ds.cachedOffset);
  consider(ds.earlierIndex, ds.earlierOffset);
  while (i < idx) {
    uint16_t len;
    memcpy(&len, ds.block + o, 2);
    o += recordSize(len);
    ++i;
  }
  if (ds.cachedIndex != int32_t(idx)) {
    ds.earlierIndex = ds.cachedIndex;
    ds.earlierOffset = ds.cachedOffset;
  }
  ds.cachedIndex = int32_t(idx);
  ds.cachedOffset = o;
  off = o;
}

// The result points straight into the block. Anything that moves records or resizes a line before
// it makes it stale, so fetch the line again after such a call.
Line LineStore::line(uint32_t n) {
  uint32_t d, off;
  locate(n, d, off);
  return Line{dir[d].block + off};
}

// Puts an empty, zeroed block at index at. The directory grows from 10 entries to 26, 42 and so on
// up to kMaxBlocks. It may be reallocated here, so references to a Desc taken before the call must
// not be used after it.
void LineStore::insertDesc(uint32_t at) {
  if (ndesc >= kMaxBlocks) raise(kErrMemory);
  if (ndesc == capDesc) {
    uint32_t nc = capDesc == 0 ? 10 : capDesc + 16;
    if (nc > kMaxBlocks) nc = kMaxBlocks;
    Desc* nd = static_cast<Desc*>(allocate(ed, nc * sizeof(Desc)));
    if (dir) {
      memcpy(nd, dir, ndesc * sizeof(Desc));
      release(ed, dir);
    }
    dir = nd;
    capDesc = nc;
  }
  // Allocated before the entries shift, so if this raises, the directory still describes just the
  // blocks it had.
  uint8_t* b = static_cast<uint8_t*>(allocate(ed, blockSize));
  memset(b, 0, blockSize);
  memmove(dir + at + 1, dir + at, (ndesc - at) * sizeof(Desc));
  dir[at] = Desc{0, 0, -1, 0, b, -1, 0};
  ++ndesc;
  added = true;
  resetCache();
}

void LineStore::removeDesc(uint32_t at) {
  release(ed, dir[at].block);
  memmove(dir + at, dir + at + 1, (ndesc - at - 1) * sizeof(Desc));
  --ndesc;
  resetCache();
}

// Frees blocks, marks and range nodes and returns to the state without any block. The host's range
// arrays themselves are not released.
void LineStore::empty() {
  for (uint32_t i = 0; i < ndesc; ++i) release(ed, dir[i].block);
  if (dir) release(ed, dir);
  dir = nullptr;
  ndesc = capDesc = 0;
  countCache = 0;
  numbered = false;
  // ndesc is already 0 here, so the reset does not touch the released directory.
  resetCache();
  for (auto& m : fixed) m = Pos{};
  if (dyn) release(ed, dyn);
  dyn = nullptr;
  ndyn = capDyn = 0;
  // Ids 0 to 5 belong to the fixed marks.
  nextId = 6;
  while (ranges) {
    RangeNode* n = ranges->next;
    release(ed, ranges);
    ranges = n;
  }
}

// Leaves block 0 holding a single empty line without a line end. The count goes back to unknown
// and is summed anew on the next request.
void LineStore::firstLine() {
  if (ndesc == 0) insertDesc(0);
  Desc& d = dir[0];
  memset(d.block, 0, recordSize(0));
  d.block[6] = kEndNone;
  d.block[9] = 255;
  d.count = 1;
  d.used = recordSize(0);
  countCache = -1;
  resetCache();
}

// Moves the block's first line to the end of the previous block.
void LineStore::moveFirstToPrev(uint32_t d) {
  // The caller must have checked that the previous block has room; nothing here does. The bytes
  // freed at the end of a block are set to zero, as in the other methods that shrink one.
  Desc &a = dir[d - 1], &b = dir[d];
  uint16_t len;
  memcpy(&len, b.block, 2);
  uint32_t rs = recordSize(len);
  hostMove(ed, a.block + a.used, b.block, rs);
  a.used += rs;
  ++a.count;
  hostMove(ed, b.block, b.block + rs, b.used - rs);
  b.used -= rs;
  memset(b.block + b.used, 0, rs);
  --b.count;
  resetCache();
}

// Records carry only their own length, so the last one is found by walking from the front. Block d
// must hold a line and block d + 1 must have room for it.
void LineStore::moveLastToNext(uint32_t d) {
  Desc &a = dir[d], &b = dir[d + 1];
  uint32_t o = 0, last = 0;
  for (uint32_t i = 0; i < a.count; ++i) {
    last = o;
    uint16_t len;
    memcpy(&len, a.block + o, 2);
    o += recordSize(len);
  }
  uint32_t rs = a.used - last;
  // The next block's records move up first, or the incoming line would overwrite them.
  hostMove(ed, b.block + rs, b.block, b.used);
  hostMove(ed, b.block, a.block + last, rs);
  b.used += rs;
  ++b.count;
  a.used = last;
  memset(a.block + last, 0, rs);
  --a.count;
  resetCache();
}

// Moves the records from off on into a new block after d.
void LineStore::splitBlockAt(uint32_t d, uint32_t off) {
  // off has to be the start of a record. The references are taken after insertDesc, which may have
  // moved the directory.
  insertDesc(d + 1);
  Desc &a = dir[d], &b = dir[d + 1];
  uint32_t n = 0;
  for (uint32_t o = off; o < a.used; ++n) {
    uint16_t len;
    memcpy(&len, a.block + o, 2);
    o += recordSize(len);
  }
  hostMove(ed, b.block, a.block + off, a.used - off);
  b.used = a.used - off;
  b.count = n;
  memset(a.block + off, 0, a.used - off);
  a.used = off;
  a.count -= n;
  resetCache();
}

// Makes sure the block that holds line n has k free bytes, first by shifting lines to a neighbour,
// then by splitting. Line n may end up in another block or at another offset, so callers locate it
// again. With blocks of 1000 bytes, 980 used and k at 50, moving a first line of 40 bytes to the
// previous block leaves 940 and is enough.
void LineStore::makeRoom(uint32_t n, uint32_t k) {
  uint32_t d, off;
  locate(n, d, off);
  if (dir[d].used + k <= blockSize) return;
  for (int attempt = 0; attempt < 4; ++attempt) {
    locate(n, d, off);
    if (dir[d].used + k <= blockSize) {
      resetCache();
      return;
    }
    Desc& ds = dir[d];
    uint16_t firstLen;
    memcpy(&firstLen, ds.block, 2);
    // off != 0 keeps line n itself from being the one moved away; last != off below does the same
    // for the other end.
    if (off != 0 && d > 0 && dir[d - 1].used + recordSize(firstLen) <= blockSize) {
      moveFirstToPrev(d);
      continue;
    }
    uint32_t o = 0, last = 0;
    for (uint32_t i = 0; i < ds.count; ++i) {
      last = o;
      uint16_t len;
      memcpy(&len, ds.block + o, 2);
      o += recordSize(len);
    }
    if (last != off && d + 1 < ndesc && dir[d + 1].used + (ds.used - last) <= blockSize) {
      moveLastToNext(d);
      continue;
    }
    break;
  }
  // Give the line a block of its own part: the lines after it go to a new block, and when that
  // is not room enough, the lines before it stay behind in a block of their own.
  locate(n, d, off);
  uint16_t len;
  memcpy(&len, dir[d].block + off, 2);
  uint32_t after = off + recordSize(len);
  if (after < dir[d].used) splitBlockAt(d, after);
  locate(n, d, off);
  if (dir[d].used + k > blockSize && off > 0) splitBlockAt(d, off);
  resetCache();
  // A line that even a block of its own cannot hold grown is refused, never written past it.
  locate(n, d, off);
  // When this raises, the text is unchanged; only the spread of lines over blocks may differ.
  if (dir[d].used + k > blockSize) raise(kErrMemory);
}

// Inserts count bytes at col, or count times fill when bytes is null. col must not exceed the
// length, and bytes must not point into the store, since makeRoom and the moves below shift its
// contents.
void LineStore::insertBytes(uint32_t n, uint32_t col, const uint8_t* bytes, uint32_t count, uint8_t fill) {
  Line l = line(n);
  uint32_t len = l.length();
  uint32_t grow = recordSize(len + count) - recordSize(len);
  if (grow) makeRoom(n, grow);
  uint32_t d, off;
  locate(n, d, off);
  Desc& ds = dir[d];
  // The earlier entry lies behind line n here, and its offset goes wrong once the record changes
  // size. The cached entry is line n itself, whose start stays.
  if (ds.earlierIndex > ds.cachedIndex) ds.earlierIndex = -1;
  uint8_t* rec = ds.block + off;
  uint32_t end = off + recordSize(len);
  // Work runs from the back: the following records make way, then the rest of this line, and only
  // then do the new bytes go in.
  hostMove(ed, ds.block + end + grow, ds.block + end, ds.used - end);
  ds.used += grow;
  uint8_t* t = rec + 10;
  hostMove(ed, t + col + count, t + col, len - col);
  if (bytes)
    hostMove(ed, t + col, bytes, count);
  else
    memset(t + col, fill, count);
  uint16_t nl = uint16_t(len + count);
  memcpy(rec, &nl, 2);
}

// Replaces count bytes at col with m new bytes, moving the rest of the block once.
void LineStore::replaceBytes(uint32_t n, uint32_t col, uint32_t count, const uint8_t* bytes, uint32_t m) {
  Line l = line(n);
  uint32_t len = l.length();
  if (col > len) col = len;
  // Out-of-range requests are clipped to the line. On a line of 6 bytes, col 2, count 9 and m 1
  // become count 4 and a new length of 3.
  if (col + count > len) count = len - col;
  uint32_t newLen = len - count + m;
  uint32_t oldSize = recordSize(len), newSize = recordSize(newLen);
  if (newSize > oldSize) makeRoom(n, newSize - oldSize);
  uint32_t d, off;
  locate(n, d, off);
  Desc& ds = dir[d];
  if (ds.earlierIndex > ds.cachedIndex) ds.earlierIndex = -1;
  uint8_t* rec = ds.block + off;
  uint8_t* t = rec + 10;
  uint32_t end = off + oldSize;
  auto moveBlockTail = [&]() {
    if (newSize == oldSize) return;
    hostMove(ed, ds.block + off + newSize, ds.block + end, ds.used - end);
    if (newSize < oldSize) memset(ds.block + ds.used - (oldSize - newSize), 0, oldSize - newSize);
    ds.used = ds.used + newSize - oldSize;
  };
  // A growing record first makes its room; a shrinking one first closes up its own text.
  if (newSize > oldSize) moveBlockTail();
  hostMove(ed, t + col + m, t + col + count, len - col - count);
  if (m) hostMove(ed, t + col, bytes, m);
  if (newSize < oldSize) moveBlockTail();
  uint16_t nl = uint16_t(newLen);
  memcpy(rec, &nl, 2);
  // The unused bytes between the end of the text and the end of the record are kept zero.
  memset(t + nl, 0, newSize - 10 - nl);
}

// A col beyond the line changes nothing, and count is cut at the line end. The record can only
// shrink, so no room has to be made and the line stays in its block.
void LineStore::deleteBytes(uint32_t n, uint32_t col, uint32_t count) {
  uint32_t d, off;
  locate(n, d, off);
  Desc& ds = dir[d];
  if (ds.earlierIndex > ds.cachedIndex) ds.earlierIndex = -1;
  uint8_t* rec = ds.block + off;
  uint16_t len;
  memcpy(&len, rec, 2);
  if (col > len) return;
  if (col + count > len) count = len - col;
  uint8_t* t = rec + 10;
  hostMove(ed, t + col, t + col + count, len - col - count);
  uint32_t shrink = recordSize(len) - recordSize(len - count);
  uint32_t end = off + recordSize(len);
  hostMove(ed, ds.block + end - shrink, ds.block + end, ds.used - end);
  ds.used -= shrink;
  memset(ds.block + ds.used, 0, shrink);
  uint16_t nl = uint16_t(len - count);
  memcpy(rec, &nl, 2);
  memset(t + nl, 0, recordSize(nl) - 10 - nl);
}

// Inserts a line after line n, or before the first line when n is 0, making the first block if
// there is none. A record is the length in bytes 0 and 1, origin in 2 to 5, kind in 6, tag in 7
// and 8, byte 9 set to 255, and the text from 10. bytes must not point into the store.
void LineStore::insertLineAfter(uint32_t n, const uint8_t* bytes, uint32_t length, uint8_t kind, uint32_t origin,
                                uint16_t tag) {
  uint32_t rs = recordSize(length);
  if (rs > blockSize) raise(kErrMemory);  // a line no block can hold
  uint32_t d, off;
  uint32_t blocksBefore = ndesc;
  if (n == 0) {
    if (ndesc == 0) insertDesc(0);
    d = 0;
    off = 0;
  } else {
    locate(n, d, off);
    uint16_t len;
    memcpy(&len, dir[d].block + off, 2);
    off += recordSize(len);
  }
  // Without room, the lines after n are split off, so the new record belongs at the end of block
  // d. If it still does not fit there, it goes to the front of the next block, or into a fresh
  // block between the two; line order holds in each case.
  if (dir[d].used + rs > blockSize) {
    if (off < dir[d].used) splitBlockAt(d, off);
    if (dir[d].used + rs > blockSize) {
      if (d + 1 < ndesc && dir[d + 1].used + rs <= blockSize && off == dir[d].used) {
        ++d;
        off = 0;
      } else {
        insertDesc(d + 1);
        ++d;
        off = 0;
      }
    }
  }
  Desc& ds = dir[d];
  hostMove(ed, ds.block + off + rs, ds.block + off, ds.used - off);
  uint8_t* rec = ds.block + off;
  memset(rec, 0, rs);
  uint16_t l16 = uint16_t(length);
  memcpy(rec, &l16, 2);
  memcpy(rec + 2, &origin, 4);
  rec[6] = kind & 7;
  uint16_t t = tag & 0x1FFF;
  memcpy(rec + 7, &t, 2);
  rec[9] = 255;
  if (length) hostMove(ed, rec + 10, bytes, length);
  ds.used += rs;
  ++ds.count;
  if (countCache >= 0) ++countCache;
  if (ndesc != blocksBefore || n == 0) {
    resetCache();
  } else {
    // The new line becomes the cached one of its block; blocks before the current one keep
    // their first line numbers.
    if (d < cur) ++curFirst;
    if (d == cur) {
      // The line before keeps its offset; lines after the new one moved.
      ds.earlierIndex = ds.cachedIndex;
      ds.earlierOffset = ds.cachedOffset;
      ds.cachedIndex = int32_t(n - curFirst + 1);
      ds.cachedOffset = off;
    } else {
      ds.forget();
    }
  }
}

// On an empty store lineCount is 0, which makes insertLineAfter create the first block.
void LineStore::appendLine(const uint8_t* bytes, uint32_t length, uint8_t kind) {
  insertLineAfter(lineCount(), bytes, length, kind, 0, 0);
}

void LineStore::deleteLines(uint32_t first, uint32_t count) {
  while (count--) {
    uint32_t d, off;
    locate(first, d, off);
    Desc& ds = dir[d];
    uint16_t len;
    memcpy(&len, ds.block + off, 2);
    uint32_t rs = recordSize(len);
    hostMove(ed, ds.block + off, ds.block + off + rs, ds.used - off - rs);
    ds.used -= rs;
    memset(ds.block + ds.used, 0, rs);
    --ds.count;
    if (countCache >= 0) --countCache;
    ds.forget();
    if (ds.count == 0 && ndesc > 1) removeDesc(d);
  }
}

// Splitting the last line, abcdef, at column 2 gives ab with kEndCrLf and cdef with kEndNone: the
// second part keeps the old line end. The tail is copied first because deleteBytes overwrites it,
// and the first part is finished before the insert, which may move records.
void LineStore::splitLine(uint32_t n, uint32_t col) {
  Line l = line(n);
  uint32_t len = l.length();
  if (col > len) col = len;
  uint8_t kind = l.kind();
  uint8_t tail[kMaxLine];
  uint32_t tl = len - col;
  memcpy(tail, l.text() + col, tl);
  deleteBytes(n, col, tl);
  l = line(n);
  l.setKind(kind == kEndNone ? kEndCrLf : kind);
  l.setColourState(255);
  insertLineAfter(n, tail, tl, kind, 0, 0);
}

// Appends line n + 1, which must exist, to line n and takes over its line end. A result longer
// than kMaxLine is refused before anything changes. Text and kind of the second line are saved
// first, since deleting it overwrites its record.
bool LineStore::joinLines(uint32_t n) {
  Line a = line(n);
  Line b = line(n + 1);
  uint32_t la = a.length(), lb = b.length();
  if (la + lb > kMaxLine) return false;
  uint8_t tail[kMaxLine];
  memcpy(tail, b.text(), lb);
  uint8_t kind = b.kind();
  deleteLines(n + 1, 1);
  insertBytes(n, la, tail, lb);
  Line j = line(n);
  j.setKind(kind);
  j.setColourState(255);
  return true;
}

// Moves lines forward one at a time until each block is as full as the next line allows. Returns
// whether any line moved.
bool LineStore::pack() {
  bool moved = false;
  for (uint32_t d = 1; d < ndesc; ++d) {
    while (dir[d].count > 0) {
      uint16_t len;
      memcpy(&len, dir[d].block, 2);
      if (dir[d - 1].used + recordSize(len) > blockSize) break;
      moveFirstToPrev(d);
      moved = true;
    }
    if (dir[d].count == 0) {
      removeDesc(d);
      // The block after the removed one now stands at d and has to be looked at too.
      --d;
    }
  }
  return moved;
}

// Joins whole neighbouring blocks that fit into one and never splits their lines up, unlike pack.
// It does nothing unless a block was added since the last run. With 1000-byte blocks, 300 and 500
// bytes are joined, and the result is tried against the next block.
void LineStore::merge() {
  if (!added) return;
  for (uint32_t d = 1; d < ndesc; ++d) {
    if (dir[d - 1].used + dir[d].used <= blockSize) {
      hostMove(ed, dir[d - 1].block + dir[d - 1].used, dir[d].block, dir[d].used);
      dir[d - 1].used += dir[d].used;
      dir[d - 1].count += dir[d].count;
      removeDesc(d);
      --d;
    }
  }
  added = false;
}

void LineStore::numberLines() {
  if (numbered) return;
  uint32_t n = lineCount();
  for (uint32_t i = 1; i <= n; ++i) line(i).setOrigin(i);
  numbered = true;
}

void LineStore::dropNumbering() {
  uint32_t n = lineCount();
  for (uint32_t i = 1; i <= n; ++i) line(i).setOrigin(0);
  numbered = false;
}

uint32_t LineStore::lineOfOrigin(uint32_t origin) {
  if (origin == 0) return 0;
  uint32_t n = lineCount();
  for (uint32_t i = 1; i <= n; ++i)
    if (line(i).origin() == origin) return i;
  return 0;
}

// Marks: ids 0 to 5 fixed, others handed out above them.
Pos LineStore::mark(uint32_t id) {
  if (id < 6) return fixed[id];
  for (uint32_t i = 0; i < ndyn; ++i)
    if (dyn[i].id == id) return dyn[i].pos;
  return Pos{};
}

bool LineStore::hasMark(uint32_t id) {
  if (id < 6) return true;
  for (uint32_t i = 0; i < ndyn; ++i)
    if (dyn[i].id == id) return true;
  return false;
}

void LineStore::setMark(uint32_t id, Pos p) {
  if (id < 6) {
    fixed[id] = p;
    return;
  }
  // An id that was never handed out, or was released, is ignored.
  for (uint32_t i = 0; i < ndyn; ++i)
    if (dyn[i].id == id) dyn[i].pos = p;
}

uint32_t LineStore::newMark(Pos p) {
  if (ndyn == capDyn) {
    uint32_t nc = capDyn + 64;
    DynMark* nd = static_cast<DynMark*>(allocate(ed, nc * sizeof(DynMark)));
    if (dyn) {
      memcpy(nd, dyn, ndyn * sizeof(DynMark));
      release(ed, dyn);
    }
    dyn = nd;
    capDyn = nc;
  }
  dyn[ndyn++] = DynMark{nextId, p};
  return nextId++;
}

void LineStore::releaseMark(uint32_t id) {
  for (uint32_t i = 0; i < ndyn; ++i)
    if (dyn[i].id == id) {
      memmove(dyn + i, dyn + i + 1, (ndyn - i - 1) * sizeof(DynMark));
      --ndyn;
      // Only the highest id is handed out again. With 6, 7 and 8 in use, releasing 7 leaves the
      // next id at 9, while releasing 8 makes it 8.
      if (id + 1 == nextId) --nextId;
      break;
    }
  if (ndyn == 0 && dyn) {
    release(ed, dyn);
    dyn = nullptr;
    capDyn = 0;
  }
}

// Moves one position by the change; ranged tells a marked-range entry, which loses its line
// when the text around it is deleted across lines.
static void movePos(Pos& pos, const Change& c, bool ranged) {
  if (pos.line == 0 && !ranged) return;
  switch (c.kind) {
    case Change::Insert:
      // A position right at the insert moves too: three bytes put in at column 4 take 4 to 7 and
      // leave 3 alone.
      if (pos.line == c.p.line && pos.col >= c.p.col) pos.col += c.n;
      break;
    case Change::Split:
      if (!(pos < c.p)) {
        if (pos.line == c.p.line) pos.col -= c.p.col;
        pos.line += 1;
      }
      break;
    case Change::Join:
      if (pos.line == c.p.line + 1) {
        pos.col += c.p.col;
        pos.line -= 1;
      } else if (pos.line > c.p.line + 1) {
        pos.line -= 1;
      }
      break;
    case Change::Delete:
      if (pos < c.p) break;
      if (pos < c.e) {
        if (ranged && c.p.line != c.e.line)
          pos.line = 0;
        else
          pos = c.p;
      } else if (pos.line == c.e.line) {
        pos.col = pos.col + c.p.col - c.e.col;
        pos.line = c.p.line;
      } else {
        pos.line -= c.e.line - c.p.line;
      }
      break;
    case Change::InsertText:
      if (!(pos < c.p)) {
        if (pos.line == c.p.line) pos.col += c.e.col - c.p.col;
        pos.line += c.e.line - c.p.line;
      }
      break;
  }
}

// Carries marks and host ranges along with one change of the text. A range array starts with a
// 16-bit count, followed by entries stride bytes apart that each begin with an EkPos; memcpy is
// used because they need not be aligned.
void LineStore::move(const Change& c) {
  for (auto& m : fixed) movePos(m, c, false);
  for (uint32_t i = 0; i < ndyn; ++i) movePos(dyn[i].pos, c, false);
  for (RangeNode* n = ranges; n; n = n->next) {
    uint16_t count;
    memcpy(&count, n->array, 2);
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* e = n->array + 2 + size_t(i) * n->stride;
      EkPos ep;
      memcpy(&ep, e, sizeof ep);
      Pos p{ep.line + (n->zeroLines ? 1u : 0u), uint32_t(ep.column) - (n->zeroColumns ? 0u : 1u)};
      // A column of 0 in a list that counts from 1 would have wrapped in the subtraction above.
      if (!n->zeroColumns && ep.column == 0) p.col = 0;
      Pos before = p;
      movePos(p, c, true);
      if (p == before) continue;
      changed = true;
      EkPos out;
      // The entry lost its line: the host's own marker goes in and its column stays as it was.
      if (p.line == 0) {
        out.line = n->lostLine;
        out.column = ep.column;
      } else {
        out.line = p.line - (n->zeroLines ? 1u : 0u);
        out.column = uint16_t(p.col + (n->zeroColumns ? 0u : 1u));
      }
      memcpy(e, &out, sizeof out);
    }
    // Called once per array, after its entries have been updated.
    if (changed && n->callback) n->callback(n, n->word, n->array);
  }
}

// The node keeps only the pointer, so the host's array must stay alive until removeRange or empty.
// A stride below 6 is raised to 6.
void LineStore::addRange(uint8_t* array, uint32_t lost, uint8_t zc, uint8_t zl, uint16_t stride, EkRangeFn cb,
                         uintptr_t w) {
  RangeNode* n = static_cast<RangeNode*>(allocate(ed, sizeof(RangeNode)));
  *n = RangeNode{ranges, array, lost, zc, zl, stride < 6 ? uint16_t(6) : stride, cb, w};
  ranges = n;
}

// New nodes go to the head, so for an array added twice this takes out the later registration and
// leaves the other.
void LineStore::removeRange(uint8_t* array) {
  for (RangeNode** p = &ranges; *p; p = &(*p)->next)
    if ((*p)->array == array) {
      RangeNode* n = *p;
      *p = n->next;
      release(ed, n);
      return;
    }
}

// Fragments of text taken out of the document.
void fragAdd(Editor* ed, Frag& f, const uint8_t* bytes, uint32_t length, uint8_t kind, uint32_t origin, uint16_t tag) {
  uint32_t need = f.size + 9 + length;
  if (need > f.cap) {
    uint32_t nc = f.cap == 0 ? (need + 15) & ~15u : need * 2;
    uint8_t* nd = static_cast<uint8_t*>(allocate(ed, nc));
    if (f.data) {
      memcpy(nd, f.data, f.size);
      release(ed, f.data);
    }
    f.data = nd;
    f.cap = nc;
  }
  uint8_t* p = f.data + f.size;
  uint16_t l16 = uint16_t(length);
  memcpy(p, &l16, 2);
  p[2] = kind;
  memcpy(p + 3, &origin, 4);
  memcpy(p + 7, &tag, 2);
  if (length) memcpy(p + 9, bytes, length);
  f.size = need;
  ++f.lines;
}

void fragFree(Editor* ed, Frag& f) {
  if (f.data) release(ed, f.data);
  // Back to the empty state, so the fragment can be filled or freed again.
  f = Frag{};
}

// Reads the line at offset and advances offset to the next, so start at 0 and call it at most
// f.lines times. The text points into the fragment and goes stale when fragAdd reallocates or
// fragFree runs.
FragLine fragLine(const Frag& f, uint32_t& offset) {
  FragLine l;
  const uint8_t* p = f.data + offset;
  memcpy(&l.length, p, 2);
  l.kind = p[2];
  memcpy(&l.origin, p + 3, 4);
  memcpy(&l.tag, p + 7, 2);
  l.text = p + 9;
  offset += 9 + l.length;
  return l;
}

}  // namespace ek
