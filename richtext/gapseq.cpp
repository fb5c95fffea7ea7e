// The gap sequence: inline, single-block and chain storage of fixed-size elements with a gap
// at the edit point, checkpoints and revert of the edits made at the gap since it last moved.
#include "richtext/gapseq.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/fastmem.h"

#define GSERR_NOMEM 33025

// Block header; data[i] stands at block offset hdr + i, where hdr is 8 for a single block
// and 20 in a chain (the sizes the offsets and the payload are reckoned with).
struct GapBlock {
  uint16_t gapStart;
  uint16_t gapEnd;
  uint16_t savedGapStart;
  uint16_t savedGapEnd;
  int32_t offset;  // bytes of the sequence before this block
  GapBlock* next;
  GapBlock* prev;
  uint8_t data[1];
};

namespace {

// The edits since the last checkpoint: where they began, the bytes inserted and the bytes
// deleted after the gap. Revert takes the inserted bytes out and puts the deleted ones back;
// a second revert re-applies the edit. The log hangs off the sequence by a side table so
// that the record keeps its size.
struct UndoLog {
  int32_t pos = 0;
  std::string inserted;
  std::string deleted;
  bool reverted = false;
};

struct LogEntry {
  const GapSequence* seq;
  UndoLog log;
};
// Few sequences are edited at once: a small list, newest first.
LogEntry* gLogs = nullptr;
int gLogCount = 0, gLogCapacity = 0;

UndoLog* findLog(const GapSequence* s, bool create) {
  for (int i = 0; i < gLogCount; ++i)
    if (gLogs[i].seq == s) return &gLogs[i].log;
  if (!create) return nullptr;
  if (gLogCount == gLogCapacity) {
    int cap = gLogCapacity ? gLogCapacity * 2 : 16;
    LogEntry* grown = new (std::nothrow) LogEntry[cap];
    if (!grown) return nullptr;
    for (int i = 0; i < gLogCount; ++i) grown[i] = std::move(gLogs[i]);
    delete[] gLogs;
    gLogs = grown;
    gLogCapacity = cap;
  }
  gLogs[gLogCount].seq = s;
  gLogs[gLogCount].log = UndoLog{};
  return &gLogs[gLogCount++].log;
}

void dropLog(const GapSequence* s) {
  for (int i = 0; i < gLogCount; ++i)
    if (gLogs[i].seq == s) {
      gLogs[i] = std::move(gLogs[gLogCount - 1]);
      --gLogCount;
      return;
    }
}

int inlineCapacity(const GapSequence* s) { return s->elementSize >= 2 && s->elementSize <= 8 ? s->elementSize : 0; }
bool isInline(const GapSequence* s) { return s->flags & GS_INLINE; }
bool isChain(const GapSequence* s) { return s->flags & GS_CHAIN; }
int hdrOf(const GapSequence* s) { return isChain(s) ? GS_CHAIN_HEADER : GS_BLOCK_HEADER; }

int32_t singleLimit(int es) { return (es == 1 || es == 8) ? GS_SINGLE_LIMIT : GS_SINGLE_LIMIT - GS_SINGLE_LIMIT % es; }
int32_t chainPayload(int es) {
  if (es == 1) return 8172;
  if (es == 8) return 8168;
  return 8172 - 8172 % es;
}

// The single-block size for n payload bytes.
int32_t sizeClass(int32_t n, int es) {
  int32_t e = 1;
  while (e * 2 < n + 8 && e < 2048) e *= 2;
  if (e > 2048) e = 2048;
  for (;;) {
    int32_t payload = (e - 8) / es * es;
    if (payload + 8 >= n + 8) return payload + 8;
    e *= 2;
  }
}

GapBlock* allocBlock(int32_t size, int hdr) {
  GapBlock* b = static_cast<GapBlock*>(fastmalloc(DWORD(offsetof(GapBlock, data) + (size - hdr))));
  if (!b) return nullptr;
  std::memset(b, 0, offsetof(GapBlock, data));
  b->gapStart = uint16_t(hdr);
  b->gapEnd = uint16_t(size);
  return b;
}

uint8_t* at(GapBlock* b, int hdr, int off) { return b->data + (off - hdr); }
int32_t before(const GapBlock* b, int hdr) { return b->gapStart - hdr; }
int32_t after(const GapBlock* b, int32_t size) { return size - b->gapEnd; }

GapBlock* head(GapBlock* b) {
  while (b && b->prev) b = b->prev;
  return b;
}

void renumber(GapSequence* s) {
  if (!isChain(s)) return;
  int32_t off = 0;
  for (GapBlock* b = head(s->u.block); b; b = b->next) {
    b->offset = off;
    off += before(b, GS_CHAIN_HEADER) + after(b, s->blockSize);
  }
}

// Moves the single block's contents into a block of a new size, keeping the gap position.
int resizeSingle(GapSequence* s, int32_t newSize) {
  GapBlock* old = s->u.block;
  GapBlock* b = allocBlock(newSize, GS_BLOCK_HEADER);
  if (!b) return GSERR_NOMEM;
  int32_t lo = before(old, GS_BLOCK_HEADER), hi = after(old, s->blockSize);
  std::memcpy(b->data, old->data, lo);
  b->gapStart = uint16_t(GS_BLOCK_HEADER + lo);
  b->gapEnd = uint16_t(newSize - hi);
  std::memcpy(at(b, GS_BLOCK_HEADER, b->gapEnd), at(old, GS_BLOCK_HEADER, old->gapEnd), hi);
  fastfree(old);
  s->u.block = b;
  s->blockSize = uint16_t(newSize);
  return 0;
}

// Inline element (when any) into a fresh single block of the size class for n bytes.
int inlineToSingle(GapSequence* s, int32_t n) {
  int32_t size = sizeClass(n, s->elementSize);
  GapBlock* b = allocBlock(size, GS_BLOCK_HEADER);
  if (!b) return GSERR_NOMEM;
  if (s->count) {
    if (s->flags & GS_INLINE_BEFORE) {
      b->gapEnd = uint16_t(size - s->count);
      std::memcpy(at(b, GS_BLOCK_HEADER, b->gapEnd), s->u.bytes, s->count);
    } else {
      std::memcpy(b->data, s->u.bytes, s->count);
      b->gapStart = uint16_t(GS_BLOCK_HEADER + s->count);
    }
  }
  s->u.block = b;
  s->blockSize = uint16_t(size);
  s->flags &= ~(GS_INLINE | GS_INLINE_BEFORE);
  return 0;
}

// Single block or inline element into the first block of a chain.
int toChain(GapSequence* s) {
  int es = s->elementSize;
  int32_t size = chainPayload(es) + GS_CHAIN_HEADER;
  GapBlock* b = allocBlock(size, GS_CHAIN_HEADER);
  if (!b) return GSERR_NOMEM;
  if (isInline(s)) {
    if (s->count) {
      if (s->flags & GS_INLINE_BEFORE) {
        b->gapEnd = uint16_t(size - s->count);
        std::memcpy(at(b, GS_CHAIN_HEADER, b->gapEnd), s->u.bytes, s->count);
      } else {
        std::memcpy(b->data, s->u.bytes, s->count);
        b->gapStart = uint16_t(GS_CHAIN_HEADER + s->count);
      }
    }
  } else {
    GapBlock* old = s->u.block;
    int32_t lo = before(old, GS_BLOCK_HEADER), hi = after(old, s->blockSize);
    std::memcpy(b->data, old->data, lo);
    b->gapStart = uint16_t(GS_CHAIN_HEADER + lo);
    b->gapEnd = uint16_t(size - hi);
    std::memcpy(at(b, GS_CHAIN_HEADER, b->gapEnd), at(old, GS_BLOCK_HEADER, old->gapEnd), hi);
    fastfree(old);
  }
  s->u.block = b;
  s->blockSize = uint16_t(size);
  s->flags = (s->flags & ~(GS_INLINE | GS_INLINE_BEFORE)) | GS_CHAIN;
  return 0;
}

// Raw insert at the gap (room already reserved in inline and single-block mode).
int rawInsert(GapSequence* s, int32_t n, const void* src) {
  if (n <= 0) return 0;
  const uint8_t* from = static_cast<const uint8_t*>(src);
  if (isInline(s)) {
    // Inline capacity is one element: the sequence was empty.
    if (from) std::memcpy(s->u.bytes, from, n);
    s->flags &= ~GS_INLINE_BEFORE;
    s->count += n;
    return 0;
  }
  if (!isChain(s)) {
    GapBlock* b = s->u.block;
    if (from) std::memcpy(at(b, GS_BLOCK_HEADER, b->gapStart), from, n);
    b->gapStart = uint16_t(b->gapStart + n);
    s->count += n;
    return 0;
  }
  int32_t size = s->blockSize;
  int32_t left = n;
  while (left > 0) {
    GapBlock* cur = s->u.block;
    int32_t room = cur->gapEnd - cur->gapStart;
    if (room == 0) {
      // Data after the gap moves to a new block so that the insert can go on after it.
      if (after(cur, size) > 0) {
        GapBlock* nb = allocBlock(size, GS_CHAIN_HEADER);
        if (!nb) return GSERR_NOMEM;
        int32_t hi = after(cur, size);
        nb->gapEnd = uint16_t(size - hi);
        std::memcpy(at(nb, GS_CHAIN_HEADER, nb->gapEnd), at(cur, GS_CHAIN_HEADER, cur->gapEnd), hi);
        cur->gapEnd = uint16_t(size);
        nb->next = cur->next;
        nb->prev = cur;
        if (cur->next) cur->next->prev = nb;
        cur->next = nb;
        continue;
      }
      GapBlock* nx = cur->next;
      if (nx && nx->gapStart == GS_CHAIN_HEADER && nx->gapEnd > GS_CHAIN_HEADER) {
        s->u.block = nx;
        continue;
      }
      GapBlock* nb = allocBlock(size, GS_CHAIN_HEADER);
      if (!nb) return GSERR_NOMEM;
      nb->next = cur->next;
      nb->prev = cur;
      if (cur->next) cur->next->prev = nb;
      cur->next = nb;
      s->u.block = nb;
      continue;
    }
    int32_t k = std::min(room, left);
    if (from) std::memcpy(at(cur, GS_CHAIN_HEADER, cur->gapStart), from + (n - left), k);
    cur->gapStart = uint16_t(cur->gapStart + k);
    left -= k;
    s->count += k;
  }
  renumber(s);
  return 0;
}

// Raw delete of n bytes after the gap (n no more than there are).
void rawDelete(GapSequence* s, int32_t n) {
  if (n <= 0) return;
  if (isInline(s)) {
    s->count -= n;
    s->flags &= ~GS_INLINE_BEFORE;
    return;
  }
  if (!isChain(s)) {
    s->u.block->gapEnd = uint16_t(s->u.block->gapEnd + n);
    s->count -= n;
    return;
  }
  int32_t size = s->blockSize;
  GapBlock* cur = s->u.block;
  int32_t left = n;
  int32_t k = std::min(after(cur, size), left);
  cur->gapEnd = uint16_t(cur->gapEnd + k);
  left -= k;
  while (left > 0 && cur->next) {
    GapBlock* nx = cur->next;
    int32_t have = after(nx, size);
    k = std::min(have, left);
    nx->gapEnd = uint16_t(nx->gapEnd + k);
    left -= k;
    if (before(nx, GS_CHAIN_HEADER) + after(nx, size) == 0) {
      cur->next = nx->next;
      if (nx->next) nx->next->prev = cur;
      fastfree(nx);
    }
  }
  s->count -= n - left;
  renumber(s);
}

int32_t rawPos(const GapSequence* s) {
  if (isInline(s)) return (s->flags & GS_INLINE_BEFORE) ? 0 : s->count;
  const GapBlock* b = s->u.block;
  return (isChain(s) ? b->offset : 0) + b->gapStart - hdrOf(s);
}

void rawMove(GapSequence* s, int32_t d) {
  if (isInline(s)) {
    if (s->count == 0) return;
    if (d < 0) s->flags |= GS_INLINE_BEFORE;
    if (d > 0) s->flags &= ~GS_INLINE_BEFORE;
    return;
  }
  int hdr = hdrOf(s);
  int32_t size = s->blockSize;
  while (d != 0) {
    GapBlock* b = s->u.block;
    if (d > 0) {
      int32_t k = std::min(after(b, size), d);
      if (k == 0) {
        if (!b->next) return;
        s->u.block = b->next;
        continue;
      }
      std::memmove(at(b, hdr, b->gapStart), at(b, hdr, b->gapEnd), k);
      b->gapStart = uint16_t(b->gapStart + k);
      b->gapEnd = uint16_t(b->gapEnd + k);
      d -= k;
    } else {
      int32_t k = std::min(before(b, hdr), -d);
      if (k == 0) {
        if (!b->prev) return;
        s->u.block = b->prev;
        continue;
      }
      std::memmove(at(b, hdr, b->gapEnd - k), at(b, hdr, b->gapStart - k), k);
      b->gapStart = uint16_t(b->gapStart - k);
      b->gapEnd = uint16_t(b->gapEnd - k);
      d += k;
    }
  }
}

}  // namespace

int gsInit(GapSequence* s, int32_t reserve, int elementSize) {
  std::memset(s, 0, sizeof *s);
  s->elementSize = uint16_t(elementSize & 0xFF);
  s->flags = GS_INLINE | GS_CHECKPOINT;
  return reserve > 0 ? gsReserve(s, reserve) : 0;
}

void gsFree(GapSequence* s) {
  dropLog(s);
  if (!isInline(s)) {
    GapBlock* b = head(s->u.block);
    while (b) {
      GapBlock* n = b->next;
      fastfree(b);
      b = n;
    }
  }
  uint32_t kind = s->flags & GS_KIND_MASK;
  uint16_t es = s->elementSize;
  std::memset(s, 0, sizeof *s);
  s->elementSize = es;
  s->flags = GS_INLINE | GS_CHECKPOINT | kind;
}

int gsReserve(GapSequence* s, int32_t bytes) {
  if (bytes <= 0) return 0;
  if (isChain(s)) return 0;  // the chain grows as it is filled
  int32_t free = isInline(s) ? inlineCapacity(s) - s->count : s->u.block->gapEnd - s->u.block->gapStart;
  if (free >= bytes) return 0;
  int32_t needed = bytes + s->count + (s->count ? 10 : 0);
  if (needed < singleLimit(s->elementSize)) {
    if (isInline(s)) return inlineToSingle(s, needed);
    int32_t size = sizeClass(needed, s->elementSize);
    return size == s->blockSize ? 0 : resizeSingle(s, size);
  }
  return toChain(s);
}

int gsReplace(GapSequence* s, int32_t deleteBytes, int32_t insertBytes, const void* source) {
  int32_t tail = s->count - rawPos(s);
  if (deleteBytes > tail) deleteBytes = tail;
  if (deleteBytes < 0) deleteBytes = 0;
  UndoLog* log = findLog(s, true);
  if (!log) return GSERR_NOMEM;
  if (log->reverted) {
    // A new edit after a revert starts from the reverted text.
    *log = UndoLog{};
    log->pos = rawPos(s);
  }
  if (log->inserted.empty() && log->deleted.empty()) log->pos = rawPos(s) - 0;
  if (insertBytes > 0) {
    int rc = gsReserve(s, insertBytes);
    if (rc) return rc;
    int32_t at0 = rawPos(s);
    rc = rawInsert(s, insertBytes, source);
    if (rc) return rc;
    if (source) {
      log->inserted.append(static_cast<const char*>(source), insertBytes);
    } else {
      std::string zero(insertBytes, '\0');
      log->inserted.append(zero);
      gsWrite(s, at0, zero.data(), insertBytes);
    }
  }
  if (deleteBytes > 0) {
    std::string gone(deleteBytes, '\0');
    gsRead(s, rawPos(s), gone.data(), deleteBytes);
    log->deleted.append(gone);
    rawDelete(s, deleteBytes);
  }
  return 0;
}

int32_t gsPos(const GapSequence* s) { return rawPos(s); }

void gsCheckpoint(GapSequence* s) {
  if (!isInline(s)) {
    s->u.block->savedGapStart = s->u.block->gapStart;
    s->u.block->savedGapEnd = s->u.block->gapEnd;
  }
  UndoLog* log = findLog(s, false);
  if (log) {
    *log = UndoLog{};
    log->pos = rawPos(s);
  }
  s->flags |= GS_CHECKPOINT;
}

void gsMoveGap(GapSequence* s, int32_t delta) {
  int32_t pos = rawPos(s);
  if (pos + delta < 0) delta = -pos;
  if (pos + delta > s->count) delta = s->count - pos;
  rawMove(s, delta);
  gsCheckpoint(s);
}

void gsMoveGapTo(GapSequence* s, int32_t encoded) {
  int32_t target = encoded >= 0 ? encoded : encoded + s->count + 1;
  gsMoveGap(s, target - rawPos(s));
}

void gsRevert(GapSequence* s) {
  UndoLog* log = findLog(s, false);
  s->flags ^= GS_CHECKPOINT;
  if (!log || (log->inserted.empty() && log->deleted.empty())) return;
  const std::string& out = log->reverted ? log->deleted : log->inserted;
  const std::string& in = log->reverted ? log->inserted : log->deleted;
  rawMove(s, log->pos - rawPos(s));
  rawDelete(s, int32_t(out.size()));
  if (!in.empty() && gsReserve(s, int32_t(in.size())) == 0) rawInsert(s, int32_t(in.size()), in.data());
  // Reverted: the gap stands where the edit began; re-applied: after what was inserted.
  if (!log->reverted) rawMove(s, log->pos - rawPos(s));
  log->reverted = !log->reverted;
}

int gsCopy(const GapSequence* s, GapSequence* d) {
  std::memset(d, 0, sizeof *d);
  if (isInline(s)) {
    *d = *s;
    return 0;
  }
  d->count = s->count;
  d->blockSize = s->blockSize;
  d->elementSize = s->elementSize;
  d->flags = s->flags;
  int hdr = hdrOf(s);
  size_t bytes = offsetof(GapBlock, data) + (s->blockSize - hdr);
  GapBlock* prevNew = nullptr;
  GapBlock* curNew = nullptr;
  for (GapBlock* b = head(s->u.block); b; b = b->next) {
    GapBlock* nb = static_cast<GapBlock*>(fastmalloc(DWORD(bytes)));
    if (!nb) {
      for (GapBlock* x = prevNew; x;) {
        GapBlock* p = x->prev;
        fastfree(x);
        x = p;
      }
      std::memset(d, 0, sizeof *d);
      d->elementSize = s->elementSize;
      d->flags = GS_INLINE | GS_CHECKPOINT | (s->flags & GS_KIND_MASK);
      return GSERR_NOMEM;
    }
    std::memcpy(nb, b, bytes);
    nb->prev = prevNew;
    nb->next = nullptr;
    if (prevNew) prevNew->next = nb;
    prevNew = nb;
    if (b == s->u.block) curNew = nb;
  }
  d->u.block = curNew;
  return 0;
}

int gsAppendFrom(GapSequence* s, const GapSequence* src, int32_t offset) {
  int32_t n = src->count - offset;
  if (n <= 0) return 0;
  std::string bytes(n, '\0');
  gsRead(src, offset, bytes.data(), n);
  return gsReplace(s, 0, n, bytes.data());
}

void gsCompact(GapSequence* s) {
  if (isInline(s)) return;
  if (s->count == 0) {
    uint32_t kind = s->flags & GS_KIND_MASK;
    gsFree(s);
    s->flags |= kind;
    return;
  }
  if (isChain(s)) {
    // Empty blocks go; a chain of one block becomes a single block.
    for (GapBlock* b = head(s->u.block); b;) {
      GapBlock* n = b->next;
      if (b != s->u.block && before(b, GS_CHAIN_HEADER) + after(b, s->blockSize) == 0) {
        if (b->prev) b->prev->next = b->next;
        if (b->next) b->next->prev = b->prev;
        fastfree(b);
      }
      b = n;
    }
    GapBlock* cur = s->u.block;
    if (cur->prev || cur->next) {
      renumber(s);
      return;
    }
    if (s->count + 0 >= singleLimit(s->elementSize)) return;
    int32_t size = sizeClass(s->count, s->elementSize);
    GapBlock* b = allocBlock(size, GS_BLOCK_HEADER);
    if (!b) return;
    int32_t lo = before(cur, GS_CHAIN_HEADER), hi = after(cur, s->blockSize);
    std::memcpy(b->data, cur->data, lo);
    b->gapStart = uint16_t(GS_BLOCK_HEADER + lo);
    b->gapEnd = uint16_t(size - hi);
    std::memcpy(at(b, GS_BLOCK_HEADER, b->gapEnd), at(cur, GS_CHAIN_HEADER, cur->gapEnd), hi);
    fastfree(cur);
    s->u.block = b;
    s->blockSize = uint16_t(size);
    s->flags &= ~GS_CHAIN;
    return;
  }
  int32_t size = sizeClass(s->count, s->elementSize);
  if (size < s->blockSize) resizeSingle(s, size);
}

GsSpan gsSpanAt(const GapSequence* s, int32_t position) {
  if (position < 0 || position >= s->count) return {nullptr, 0};
  if (isInline(s)) return {s->u.bytes + position, s->count - position};
  int hdr = hdrOf(s);
  int32_t size = s->blockSize;
  const GapBlock* b = s->u.block;
  int32_t off = 0;
  if (isChain(s)) {
    // From the current block by the blocks' offsets: reads near the gap touch one block.
    while (b->prev && position < b->offset) b = b->prev;
    while (b->next && position >= b->next->offset) b = b->next;
    off = b->offset;
    int32_t lo = before(b, hdr), hi = after(b, size);
    if (position >= off && position < off + lo) return {b->data + (position - off), lo - (position - off)};
    if (position >= off + lo && position < off + lo + hi) {
      int32_t k = position - off - lo;
      return {b->data + (b->gapEnd - hdr) + k, hi - k};
    }
    b = head(s->u.block);
    off = 0;
  }
  for (; b; b = b->next) {
    int32_t lo = before(b, hdr), hi = after(b, size);
    if (position < off + lo) return {b->data + (position - off), lo - (position - off)};
    if (position < off + lo + hi) {
      int32_t k = position - off - lo;
      return {b->data + (b->gapEnd - hdr) + k, hi - k};
    }
    off += lo + hi;
  }
  return {nullptr, 0};
}

int32_t gsRead(const GapSequence* s, int32_t position, void* buffer, int32_t count) {
  uint8_t* to = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    GsSpan sp = gsSpanAt(s, position + done);
    if (sp.size <= 0) break;
    int32_t k = std::min(sp.size, count - done);
    std::memcpy(to + done, sp.data, k);
    done += k;
  }
  return done;
}

void gsWrite(GapSequence* s, int32_t position, const void* data, int32_t count) {
  const uint8_t* from = static_cast<const uint8_t*>(data);
  int32_t done = 0;
  while (done < count) {
    GsSpan sp = gsSpanAt(s, position + done);
    if (sp.size <= 0) break;
    int32_t k = std::min(sp.size, count - done);
    std::memcpy(const_cast<uint8_t*>(sp.data), from + done, k);
    done += k;
  }
}

int gsBlockCount(const GapSequence* s) {
  if (isInline(s)) return 0;
  int n = 0;
  for (const GapBlock* b = head(s->u.block); b; b = b->next) ++n;
  return n;
}
