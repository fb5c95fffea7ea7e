// Tagged-record streams over files, memory blocks and module form blocks.
#include "coresvc/biostream.h"

#include <cstring>

#include "coresvc/fastmem.h"
#include "win32/file.h"
#include "win32/memory.h"
#include "win32/module.h"
#include "zqe/binding.h"
#include "vrplat/lebytes.h"

namespace csbiostream {

BIOSTRUCT* g_streams[BIO_MAX_STREAMS];

constexpr LONG kFlushChunk = 4096;
constexpr LONG kKeptBytes = BIO_BUFFER_SIZE - kFlushChunk;  // 6144 stay patchable
constexpr LONG kDirectChunk = 8192;
constexpr LONG kRefillAt = 2048;

BYTE* bufferOf(BIOSTRUCT* s) { return reinterpret_cast<BYTE*>(s + 1); }
// Set on a memory write stream whose block it grew beyond the bytes written (above the open flags).
constexpr LONG kGrownBlock = 0x10000;
bool isWrite(const BIOSTRUCT* s) { return (s->flags & BIO_WRITE) != 0; }
bool isRead(const BIOSTRUCT* s) { return (s->flags & BIO_READ) != 0; }
LONG sourceKind(const BIOSTRUCT* s) { return s->flags & (BIO_SRC_MODULE | BIO_SRC_BLOB | BIO_SRC_MEMORY); }
HANDLE fileOf(const BIOSTRUCT* s) { return reinterpret_cast<HANDLE>(s->source); }
HGLOBAL memoryOf(const BIOSTRUCT* s) { return reinterpret_cast<HGLOBAL>(s->source); }
PDllModule* moduleOf(const BIOSTRUCT* s) { return reinterpret_cast<PDllModule*>(s->source); }

// A BLOB source keeps its record in the source words: the cursor in the source handle,
// the field number in detail[0] and the record buffer in detail[1].
BIOBLOBSOURCE blobOf(const BIOSTRUCT* s) {
  BIOBLOBSOURCE b{};
  b.cursor = static_cast<DWORD>(s->source);
  b.field = static_cast<WORD>(s->detail[0]);
  b.record = reinterpret_cast<BYTE*>(s->detail[1]);
  return b;
}
void setBlobSource(BIOSTRUCT* s, const BIOBLOBSOURCE& b) {
  s->source = b.cursor;
  s->detail[0] = b.field;
  s->detail[1] = reinterpret_cast<LONG_PTR>(b.record);
}
// The engine's BLOB operations, reached through its loader by ordinal.
#define BIO_BLOB_CALLS(X) X(100, open) X(101, size) X(102, read) X(103, write) X(104, truncate) X(105, free)
struct EngineBlobCalls {
  BIO_BLOB_CALLS(ZQE_CALL_SLOT)
};
constexpr WORD kEngineNotLoaded = 10758;  // the engine's "not started"
constexpr WORD kEngineBlobAlreadyOpen = 10754;
constexpr WORD kEngineBlobEnd = 8711;
constexpr WORD kEngineBlobChanged = 13058;  // the record changed while its BLOB was read
// The engine's open modes: read and write, and read only.
constexpr WORD kEngineBlobRead = 1;
constexpr WORD kEngineBlobWrite = 0;

// Null when the engine's loader is not there.
const EngineBlobCalls* Engine() {
  static EngineBlobCalls calls;
  static bool resolved = false, present = false;
  if (!resolved) {
    resolved = true;
    HMODULE loader = zqe::Loader();
    present = loader != nullptr;
#define BIND(ordinal, member)               \
  zqe::Bind<ordinal>(loader, calls.member); \
  present = present && calls.member != zqe::NotBuilt<zqe::Fn<ordinal>>();
    BIO_BLOB_CALLS(BIND)
#undef BIND
  }
  return present ? &calls : nullptr;
}

int blobWrite(const BIOSTRUCT* s, LONG offset, const BYTE* data, LONG count) {
  const EngineBlobCalls* engine = Engine();
  if (!engine) return kEngineNotLoaded;
  BIOBLOBSOURCE b = blobOf(s);
  return engine->write(b.cursor, b.record, b.field, static_cast<DWORD>(offset), static_cast<DWORD>(count), data);
}

// Bytes of the buffer holding written data (write) and the offset of the current pointer.
LONG bytesInBuffer(BIOSTRUCT* s) { return s->bufferSize - s->room; }
LONG pointerOffset(BIOSTRUCT* s) { return static_cast<LONG>(s->current - bufferOf(s)); }

void freeStream(BIOSTRUCT* s) {
  for (auto& slot : g_streams)
    if (slot == s) slot = nullptr;
  fastfree(s);
}

// Module-block source: detail[0] block in hand, [1] next index, [2] offset, [3] bytes left.
void dropModuleBlock(BIOSTRUCT* s) {
  if (s->detail[0]) moduleOf(s)->FreeBlock(reinterpret_cast<void*>(s->detail[0]));
  s->detail[0] = 0;
  s->detail[3] = 0;
}

// Takes (copies when destination is not null) up to count bytes from the module's blocks;
// taken is what came. A block whose own byte count is more than the module gives as its
// size is damaged: it is not read, and the answer is a read error.
int moduleTake(BIOSTRUCT* s, BYTE* destination, LONG count, LONG* taken) {
  LONG done = 0;
  *taken = 0;
  while (done < count) {
    if (s->detail[3] <= 0) {
      dropModuleBlock(s);
      int index = static_cast<int>(s->detail[1]);
      void* block = moduleOf(s)->LoadBlock(index);
      if (!block) break;
      s->detail[1]++;
      int real = moduleOf(s)->BlockSize(index);
      USHORT size;
      std::memcpy(&size, block, 2);
      s->detail[0] = reinterpret_cast<LONG_PTR>(block);
      if (real < 0 || size > real) {
        dropModuleBlock(s);
        *taken = done;
        return BIOERR_READ;
      }
      s->detail[2] = 2;
      s->detail[3] = size;
      continue;
    }
    LONG part = static_cast<LONG>(count - done < s->detail[3] ? count - done : s->detail[3]);
    if (destination) std::memcpy(destination + done, reinterpret_cast<BYTE*>(s->detail[0]) + s->detail[2], part);
    s->detail[2] += part;
    s->detail[3] -= part;
    done += part;
    if (s->detail[3] == 0) dropModuleBlock(s);
  }
  *taken = done;
  return 0;
}

// Reads up to count bytes from the source at the source offset; got is what came.
int readSource(BIOSTRUCT* s, BYTE* destination, LONG count, LONG* got) {
  *got = 0;
  if (count <= 0) return 0;
  switch (sourceKind(s)) {
    case BIO_SRC_MEMORY: {
      LONG left = s->sourceSize - s->sourceOffset;
      LONG part = left < count ? left : count;
      if (part <= 0) return 0;
      BYTE* data = static_cast<BYTE*>(GlobalLock(memoryOf(s)));
      if (!data) return BIOERR_READ;
      std::memcpy(destination, data + s->sourceOffset, part);
      GlobalUnlock(memoryOf(s));
      *got = part;
      break;
    }
    case BIO_SRC_MODULE: {
      int rc = moduleTake(s, destination, count, got);
      s->sourceOffset += *got;
      return rc;
    }
    case BIO_SRC_BLOB: {
      if (s->sourceOffset > s->sourceSize) return BIOERR_BAD;
      LONG left = s->sourceSize - s->sourceOffset;
      LONG part = left < count ? left : count;
      if (part <= 0) return 0;
      const EngineBlobCalls* engine = Engine();
      if (!engine) return kEngineNotLoaded;
      BIOBLOBSOURCE b = blobOf(s);
      DWORD read = 0;
      WORD rc = engine->read(b.cursor, b.record, b.field, static_cast<DWORD>(s->sourceOffset), static_cast<DWORD>(part),
                             destination, &read);
      if (rc && rc != kEngineBlobEnd) return rc;
      *got = static_cast<LONG>(read > static_cast<DWORD>(part) ? part : read);
      break;
    }
    default: {
      DWORD read = 0;
      if (!ReadFile(fileOf(s), destination, static_cast<DWORD>(count), &read, nullptr)) return BIOERR_READ;
      *got = static_cast<LONG>(read);
      break;
    }
  }
  s->sourceOffset += *got;
  return 0;
}

// Passes over count bytes of the source without copying them.
int skipSource(BIOSTRUCT* s, LONG count, LONG* skipped) {
  *skipped = 0;
  switch (sourceKind(s)) {
    case BIO_SRC_MODULE: {
      int rc = moduleTake(s, nullptr, count, skipped);
      s->sourceOffset += *skipped;
      return rc;
    }
    case BIO_SRC_MEMORY: {
      LONG left = s->sourceSize - s->sourceOffset;
      *skipped = left < count ? (left > 0 ? left : 0) : count;
      break;
    }
    case BIO_SRC_BLOB: return BIOERR_NOTWRITE;
    default: {
      LONG left = s->sourceSize - s->sourceOffset;
      LONG part = left < count ? (left > 0 ? left : 0) : count;
      if (SetFilePointer(fileOf(s), s->sourceOffset + part, nullptr, FILE_BEGIN) == 0xFFFFFFFFUL) return BIOERR_READ;
      *skipped = part;
      break;
    }
  }
  s->sourceOffset += *skipped;
  return 0;
}

// Writes count bytes at the source offset.
int flushSource(BIOSTRUCT* s, const BYTE* data, LONG count) {
  if (count <= 0) return 0;
  switch (sourceKind(s)) {
    case BIO_SRC_MEMORY: {
      LONG need = s->sourceOffset + count;
      HGLOBAL memory = memoryOf(s);
      if (!memory) {
        memory = GlobalAlloc(GMEM_MOVEABLE, need);
        if (!memory) return BIOERR_NOMEM;
        s->source = reinterpret_cast<ULONG_PTR>(memory);
      } else if (static_cast<LONG>(GlobalSize(memory)) < need) {
        // Grow by half again at least, so a long write copies its bytes a few times rather than
        // once per flush; the close gives the block back its written size.
        const LONG size = static_cast<LONG>(GlobalSize(memory));
        const LONG more = size / 2 > 0x7FFFFFFF - size ? 0x7FFFFFFF : size + size / 2;
        HGLOBAL grown = GlobalReAlloc(memory, more > need ? more : need, GMEM_MOVEABLE);
        if (!grown && more > need) grown = GlobalReAlloc(memory, need, GMEM_MOVEABLE);
        if (!grown) return BIOERR_NOMEM;
        s->source = reinterpret_cast<ULONG_PTR>(grown);
        s->flags |= kGrownBlock;
      }
      BYTE* block = static_cast<BYTE*>(GlobalLock(memoryOf(s)));
      if (!block) return BIOERR_WRITE;
      std::memcpy(block + s->sourceOffset, data, count);
      GlobalUnlock(memoryOf(s));
      break;
    }
    case BIO_SRC_MODULE: return BIOERR_WRITE;
    case BIO_SRC_BLOB:
      if (int rc = blobWrite(s, s->sourceOffset, data, count)) return rc;
      break;
    default:
      if (!(s->flags & BIO_SIZE_ONLY)) {
        DWORD written = 0;
        if (!WriteFile(fileOf(s), data, static_cast<DWORD>(count), &written, nullptr) ||
            written != static_cast<DWORD>(count))
          return BIOERR_WRITE;
      }
      break;
  }
  if (s->sourceSize < s->sourceOffset + count) s->sourceSize = s->sourceOffset + count;
  return 0;
}

// Write stream: flushes the first 4096 bytes and keeps the last 6144 in the buffer.
int makeRoomWrite(BIOSTRUCT* s) {
  if (bytesInBuffer(s) < kFlushChunk) return BIOERR_BAD;
  BYTE* buffer = bufferOf(s);
  int rc = flushSource(s, buffer, kFlushChunk);
  if (rc) return BIOERR_WRITE == rc || BIOERR_NOMEM == rc ? rc : BIOERR_WRITE;
  s->sourceOffset += kFlushChunk;
  std::memmove(buffer, buffer + kFlushChunk, kKeptBytes);
  s->current -= kFlushChunk;
  s->room += kFlushChunk;
  return 0;
}

// Read stream: makes count unread bytes available in the buffer when the source has them.
int makeRoomRead(BIOSTRUCT* s, LONG count) {
  if (s->room >= count) return 0;
  BYTE* buffer = bufferOf(s);
  if (pointerOffset(s) + count > s->bufferSize) {
    std::memmove(buffer, s->current, s->room);
    s->current = buffer;
  }
  BYTE* end = s->current + s->room;
  LONG got = 0;
  int rc = readSource(s, end, static_cast<LONG>(buffer + s->bufferSize - end), &got);
  s->room += got;
  return rc;
}

// Refills an empty read buffer 2048 bytes after its start.
int refill(BIOSTRUCT* s) {
  s->current = bufferOf(s) + kRefillAt;
  s->room = 0;
  LONG got = 0;
  int rc = readSource(s, s->current, kDirectChunk, &got);
  s->room = got;
  return rc;
}

// Reads a 16-bit little-endian word; short data gives BIOERR_READ.
int readWord(BIOSTRUCT* s, USHORT* value) {
  BYTE bytes[2];
  int rc = bioRead(s, bytes, 2);
  if (rc) return rc;
  if (s->transferCount != 2) return BIOERR_READ;
  *value = vrplat::le::Get16(bytes);
  return 0;
}

// Small writes that fit the buffer are copied in place, byte by byte.
inline bool writeInPlace(BIOSTRUCT* s, const BYTE* from, LONG count) {
  if (count > s->room || count > 16) return false;
  BYTE* to = s->current;
  for (LONG i = 0; i < count; ++i) to[i] = from[i];
  s->current += count;
  s->room -= count;
  return true;
}

LONG writePosition(BIOSTRUCT* s) { return s->sourceOffset + s->bufferSize - s->room; }

const CatVersionInfo kVersions[] = {
    {-512, 3, 1, 3}, {-503, 1, 1, 1}, {-504, 1, 1, 1}, {-505, 1, 1, 1}, {-509, 1, 1, 1},
    {-507, 2, 1, 2}, {-508, 3, 1, 3}, {-506, 1, 1, 1}, {-510, 1, 1, 1}, {-511, 1, 1, 1},
};

}  // namespace csbiostream

BOOL bioIsValidTag(int tag) {
  return (tag >= 0 && tag <= 77) || (tag >= -256 && tag <= -1) || (tag >= -512 && tag <= -503);
}

int bioOpen(LONG owner, const void* source, BIOSTRUCT** stream, DWORD flags) {
  if (!stream) return BIOERR_BAD;
  *stream = nullptr;
  flags &= 0xFFFF;
  bool write = (flags & BIO_WRITE) != 0, read = (flags & BIO_READ) != 0;
  LONG kind = flags & (BIO_SRC_MODULE | BIO_SRC_BLOB | BIO_SRC_MEMORY);
  if (write == read || !source) return BIOERR_BAD;
  if (kind != 0 && kind != BIO_SRC_MODULE && kind != BIO_SRC_BLOB && kind != BIO_SRC_MEMORY) return BIOERR_BAD;
  if (read && kind == BIO_SRC_MEMORY && !static_cast<const BIOMEMSOURCE*>(source)->memory) return BIOERR_BAD;
  if (write && kind == BIO_SRC_MODULE) return BIOERR_BAD;  // module blocks are read only
  int slot = -1;
  for (int i = 0; i < BIO_MAX_STREAMS && slot < 0; i++)
    if (!csbiostream::g_streams[i]) slot = i;
  if (slot < 0) return BIOERR_TOOMANY;
  // The buffer is filled before it is read (from the source, or by the writes it holds).
  BIOSTRUCT* s = static_cast<BIOSTRUCT*>(fastmallocPartCleared(sizeof(BIOSTRUCT) + BIO_BUFFER_SIZE, sizeof(BIOSTRUCT)));
  if (!s) return BIOERR_BAD;
  csbiostream::g_streams[slot] = s;
  s->owner = owner;
  s->bufferSize = BIO_BUFFER_SIZE;
  s->version = 3;
  s->room = write ? BIO_BUFFER_SIZE : 0;
  s->current = csbiostream::bufferOf(s);
  s->flags = static_cast<LONG>(flags);
  int rc = 0;
  if (kind == BIO_SRC_MEMORY) {
    if (read) {
      HGLOBAL memory = static_cast<const BIOMEMSOURCE*>(source)->memory;
      s->source = reinterpret_cast<ULONG_PTR>(memory);
      s->sourceSize = static_cast<LONG>(GlobalSize(memory));
    }
  } else if (kind == BIO_SRC_MODULE) {
    const auto* record = static_cast<const BIOMODULESOURCE*>(source);
    if (!record->module) rc = BIOERR_BAD;
    s->source = reinterpret_cast<ULONG_PTR>(record->module);
    s->detail[1] = record->firstBlock;
  } else if (kind == BIO_SRC_BLOB) {
    BIOBLOBSOURCE b = *static_cast<const BIOBLOBSOURCE*>(source);
    csbiostream::setBlobSource(s, b);
    WORD mode = read || (flags & BIO_BLOB_MODE1) ? csbiostream::kEngineBlobRead : csbiostream::kEngineBlobWrite;
    const csbiostream::EngineBlobCalls* engine = csbiostream::Engine();
    rc = engine ? engine->open(b.cursor, b.record, b.field, mode) : csbiostream::kEngineNotLoaded;
    if (rc == csbiostream::kEngineBlobAlreadyOpen) {
      rc = 0;
      s->flags |= BIO_BLOB_WAS_OPEN;
    }
    if (!rc && read) {
      DWORD size = 0;
      rc = engine->size(b.cursor, b.record, b.field, &size);
      if (!rc) s->sourceSize = size > 0x7FFFFFFFUL ? 0x7FFFFFFF : static_cast<LONG>(size);
      if (rc && !(s->flags & BIO_BLOB_WAS_OPEN)) engine->free(b.cursor, b.record, b.field);
    }
  } else {
    const char* name = static_cast<const char*>(source);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (read)
      file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    else if (flags & BIO_SIZE_ONLY)
      file = nullptr;
    else
      file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      rc = read ? BIOERR_READ : BIOERR_WRITE;
    } else {
      s->source = reinterpret_cast<ULONG_PTR>(file);
      if (read) {
        DWORD size = GetFileSize(file, nullptr);
        s->sourceSize = size == 0xFFFFFFFFUL || size > 0x7FFFFFFFUL ? 0 : static_cast<LONG>(size);
      }
    }
  }
  if (rc) {
    csbiostream::freeStream(s);
    return rc;
  }
  *stream = s;
  return 0;
}

int bioClose(BIOSTRUCT* s, HGLOBAL* memory) {
  if (!s) return BIOERR_BAD;
  int rc = 0;
  if (csbiostream::isWrite(s)) {
    if (csbiostream::flushSource(s, csbiostream::bufferOf(s), csbiostream::bytesInBuffer(s))) rc = BIOERR_WRITE;
  }
  switch (csbiostream::sourceKind(s)) {
    case BIO_SRC_MEMORY:
      if ((s->flags & csbiostream::kGrownBlock) && csbiostream::memoryOf(s) && static_cast<LONG>(GlobalSize(csbiostream::memoryOf(s))) > s->sourceSize) {
        if (HGLOBAL fitted = GlobalReAlloc(csbiostream::memoryOf(s), s->sourceSize, GMEM_MOVEABLE))
          s->source = reinterpret_cast<ULONG_PTR>(fitted);
      }
      if (memory)
        *memory = csbiostream::memoryOf(s);
      else if (csbiostream::isWrite(s) && csbiostream::memoryOf(s))
        GlobalFree(csbiostream::memoryOf(s));  // nobody takes the block: do not leak it
      break;
    case BIO_SRC_MODULE: csbiostream::dropModuleBlock(s); break;
    case BIO_SRC_BLOB: {
      BIOBLOBSOURCE b = csbiostream::blobOf(s);
      const csbiostream::EngineBlobCalls* engine = csbiostream::Engine();  // present: the stream could not open without it
      if (csbiostream::isWrite(s)) {
        if (!rc && engine->truncate(b.cursor, b.record, b.field, static_cast<DWORD>(s->sourceSize))) rc = BIOERR_WRITE;
      } else if (!(s->flags & BIO_BLOB_WAS_OPEN)) {
        // The engine tells at the end of a read whether the record changed meanwhile.
        const WORD freed = engine->free(b.cursor, b.record, b.field);
        if (!rc && freed == csbiostream::kEngineBlobChanged) rc = freed;
      }
      break;
    }
    default:
      if (s->source && !CloseHandle(csbiostream::fileOf(s))) rc = BIOERR_WRITE;
      break;
  }
  csbiostream::freeStream(s);
  return rc;
}

int bioWrite(BIOSTRUCT* s, const void* data, LONG count) {
  if (!s || !csbiostream::isWrite(s)) return BIOERR_NOTWRITE;
  if (count < 0) return BIOERR_BAD;
  const BYTE* from = static_cast<const BYTE*>(data);
  if (csbiostream::writeInPlace(s, from, count)) return 0;
  while (count > 0) {
    if (s->room == 0) {
      int rc = csbiostream::makeRoomWrite(s);
      if (rc) return rc;
    }
    LONG part = count < s->room ? count : s->room;
    std::memcpy(s->current, from, part);
    s->current += part;
    s->room -= part;
    from += part;
    count -= part;
  }
  return 0;
}

int bioRead(BIOSTRUCT* s, void* destination, LONG count) {
  if (!s || !csbiostream::isRead(s)) return BIOERR_NOTREAD;
  s->transferCount = 0;
  if (count < 0) return BIOERR_BAD;
  BYTE* to = static_cast<BYTE*>(destination);
  // Small reads that the buffer holds are copied in place, byte by byte.
  if (count <= s->room && count <= 16) {
    for (LONG i = 0; i < count; ++i) to[i] = s->current[i];
    s->current += count;
    s->room -= count;
    s->transferCount = count;
    return 0;
  }
  LONG done = 0;
  while (done < count) {
    if (s->room > 0) {
      LONG part = count - done < s->room ? count - done : s->room;
      std::memcpy(to + done, s->current, part);
      s->current += part;
      s->room -= part;
      done += part;
      continue;
    }
    int rc;
    LONG got = 0;
    if (count - done > csbiostream::kDirectChunk)
      rc = csbiostream::readSource(s, to + done, csbiostream::kDirectChunk, &got), done += got;
    else
      rc = csbiostream::refill(s), got = s->room;
    if (rc) {
      s->transferCount = done;
      return rc;
    }
    if (got == 0) break;
  }
  s->transferCount = done;
  return 0;
}

int bioMakeRoom(BIOSTRUCT* s, LONG count) {
  if (!s) return BIOERR_BAD;
  if (count > BIO_RESERVE_MAX) return BIOERR_RESERVE;
  if (count < 0) return BIOERR_BAD;
  if (csbiostream::isWrite(s)) return s->room >= count ? 0 : csbiostream::makeRoomWrite(s);
  return csbiostream::makeRoomRead(s, count);
}

int bioReserve(BIOSTRUCT* s, LONG count, BYTE** pointer) {
  if (!s || !pointer) return BIOERR_BAD;
  s->reserveCount = 0;
  *pointer = nullptr;
  if (s->room < count) {
    int rc = bioMakeRoom(s, count);
    if (rc) return rc;
  }
  if (count < 0) return BIOERR_BAD;
  *pointer = s->current;
  LONG granted = count < s->room ? count : s->room;
  s->current += granted;
  s->room -= granted;
  s->reserveCount = granted;
  return 0;
}

int bioWritePatch(BIOSTRUCT* s, LONG position, const void* data, LONG count) {
  if (!s || !csbiostream::isWrite(s)) return BIOERR_NOTWRITE;
  if (position < 0 || count < 0 || position - s->sourceOffset + count > csbiostream::bytesInBuffer(s)) return BIOERR_PATCH;
  const BYTE* from = static_cast<const BYTE*>(data);
  if (position < s->sourceOffset) {
    LONG part = s->sourceOffset - position < count ? s->sourceOffset - position : count;
    if (csbiostream::sourceKind(s) == BIO_SRC_MEMORY) {
      BYTE* block = static_cast<BYTE*>(GlobalLock(csbiostream::memoryOf(s)));
      if (!block) return BIOERR_WRITE;
      std::memcpy(block + position, from, part);
      GlobalUnlock(csbiostream::memoryOf(s));
    } else if (csbiostream::sourceKind(s) == 0 && !(s->flags & BIO_SIZE_ONLY)) {
      DWORD written = 0;
      if (SetFilePointer(csbiostream::fileOf(s), position, nullptr, FILE_BEGIN) == 0xFFFFFFFFUL) return BIOERR_READ;
      BOOL ok = WriteFile(csbiostream::fileOf(s), from, static_cast<DWORD>(part), &written, nullptr);
      if (SetFilePointer(csbiostream::fileOf(s), s->sourceOffset, nullptr, FILE_BEGIN) == 0xFFFFFFFFUL) return BIOERR_READ;
      if (!ok || written != static_cast<DWORD>(part)) return BIOERR_WRITE;
    } else if (csbiostream::sourceKind(s) == BIO_SRC_BLOB) {
      if (int rc = csbiostream::blobWrite(s, position, from, part)) return rc;
    } else if (csbiostream::sourceKind(s) != 0) {
      return BIOERR_WRITE;
    }
    position += part;
    from += part;
    count -= part;
  }
  if (count > 0) std::memcpy(csbiostream::bufferOf(s) + (position - s->sourceOffset), from, count);
  return 0;
}

LONG bioGetReserveBufSize(void) { return BIO_RESERVE_MAX; }

int bioOpenRecord(BIOSTRUCT* s, BIORECORD* record) {
  if (!s || !record) return BIOERR_BAD;
  if (csbiostream::isWrite(s)) {
    record->start = csbiostream::writePosition(s);
    // The header: tag, then the short length, or the long form's mark and a length to patch.
    BYTE header[6];
    vrplat::le::Put16(header, static_cast<USHORT>(record->tag));
    if (record->shortLength > 0) {
      vrplat::le::Put16(header + 2, static_cast<USHORT>(record->shortLength));
      return bioWrite(s, header, 4);
    }
    vrplat::le::Put16(header + 2, 0x8000);
    vrplat::le::Put16(header + 4, 0);
    return bioWrite(s, header, 6);
  }
  if (!csbiostream::isRead(s)) return BIOERR_NOTREAD;
  for (;;) {
    record->start = bioGetPosition(s);
    USHORT tag, length, low = 0;
    int rc = csbiostream::readWord(s, &tag);
    if (!rc) rc = csbiostream::readWord(s, &length);
    if (rc) return rc;
    bool shortForm = static_cast<SHORT>(length) > 0 || s->version <= 2;
    if (!shortForm && (rc = csbiostream::readWord(s, &low)) != 0) return rc;
    LONG longLength = (static_cast<LONG>(length & 0x7FFF) << 16) + low;
    if (bioIsValidTag(static_cast<SHORT>(tag))) {
      record->tag = static_cast<SHORT>(tag);
      record->shortLength = shortForm ? static_cast<SHORT>(length) : 0;
      record->longLength = shortForm ? 0 : longLength;
      return 0;
    }
    LONG skip = shortForm ? static_cast<SHORT>(length) - 4 : longLength - 6;
    if (skip < 0) return BIOERR_BAD;
    rc = bioSeekForRead(s, skip);
    if (rc) return rc;
    if (s->transferCount != skip) return BIOERR_READ;
  }
}

int bioCloseRecord(BIOSTRUCT* s, BIORECORD* record) {
  if (!s || !record) return BIOERR_BAD;
  if (csbiostream::isWrite(s)) {
    LONG consumed = csbiostream::writePosition(s) - record->start;
    if (record->shortLength > 0) return consumed == record->shortLength ? 0 : BIOERR_RECLEN;
    BYTE header[6] = {static_cast<BYTE>(record->tag & 0xFF),      static_cast<BYTE>((record->tag >> 8) & 0xFF),
                      static_cast<BYTE>((consumed >> 16) & 0xFF), static_cast<BYTE>(0x80 | ((consumed >> 24) & 0x7F)),
                      static_cast<BYTE>(consumed & 0xFF),         static_cast<BYTE>((consumed >> 8) & 0xFF)};
    return bioWritePatch(s, record->start, header, 6);
  }
  if (!csbiostream::isRead(s)) return BIOERR_NOTREAD;
  LONG consumed = bioGetPosition(s) - record->start;
  if (record->shortLength < 0 && s->version <= 2) {
    LONG length, limit;
    if (s->version <= 1) {
      length = -static_cast<LONG>(record->shortLength) * 16;
      limit = 16;
    } else {
      if (record->shortLength & 0x4000) return BIOERR_BAD;
      length = (record->shortLength & 0x3FFF) * 256;
      limit = 256;
    }
    LONG padding = length - consumed;
    if (padding < 0) return BIOERR_RECLEN;
    if (padding >= limit) return BIOERR_BAD;
    if (padding == 0) return 0;
    BYTE first = 0;
    int rc = bioRead(s, &first, 1);
    if (rc) return rc;
    if (s->transferCount != 1 || first != padding) return BIOERR_BAD;
    rc = bioSeekForRead(s, padding - 1);
    if (rc) return rc;
    return s->transferCount == padding - 1 ? 0 : BIOERR_BAD;
  }
  LONG limit = record->shortLength != 0 ? record->shortLength : record->longLength;
  return consumed > limit ? BIOERR_RECLEN : 0;
}

int bioPeekNewRecord(BIOSTRUCT* s, void* twoBytes) {
  if (!s || !twoBytes) return BIOERR_BAD;
  if (!csbiostream::isRead(s)) return BIOERR_NOTREAD;
  if (s->room < 2) {
    BYTE* area = csbiostream::bufferOf(s) + csbiostream::kRefillAt;
    if (s->room == 1) area[0] = s->current[0];
    s->current = area;
    LONG got = 0;
    int rc = csbiostream::readSource(s, area + s->room, csbiostream::kDirectChunk - s->room, &got);
    s->room += got;
    if (rc) return rc;
  }
  if (s->room < 2) {
    s->transferCount = s->room;
    return 2;
  }
  std::memcpy(twoBytes, s->current, 2);
  s->transferCount = 2;
  return 0;
}

int bioSeek(BIOSTRUCT* s, LONG position) {
  if (!s || position < 0) return BIOERR_BAD;
  if (csbiostream::isWrite(s)) {
    if (csbiostream::flushSource(s, csbiostream::bufferOf(s), csbiostream::bytesInBuffer(s))) return BIOERR_WRITE;
    if (csbiostream::sourceKind(s) == 0 && !(s->flags & BIO_SIZE_ONLY) &&
        SetFilePointer(csbiostream::fileOf(s), position, nullptr, FILE_BEGIN) == 0xFFFFFFFFUL)
      return BIOERR_WRITE;
    s->sourceOffset = position;
    s->room = s->bufferSize;
    s->current = csbiostream::bufferOf(s);
    return 0;
  }
  if (csbiostream::sourceKind(s) == 0) {
    if (SetFilePointer(csbiostream::fileOf(s), position, nullptr, FILE_BEGIN) == 0xFFFFFFFFUL) return BIOERR_READ;
  } else if (csbiostream::sourceKind(s) == BIO_SRC_MODULE) {
    // Module blocks are passed over from the first one again.
    if (position < s->sourceOffset - s->room) return BIOERR_BAD;
    LONG skipped = 0;
    s->sourceOffset -= s->room;
    s->room = 0;
    int rc = csbiostream::skipSource(s, position - s->sourceOffset, &skipped);
    if (rc) return rc;
  }
  s->sourceOffset = position;
  s->room = 0;
  s->current = csbiostream::bufferOf(s);
  return 0;
}

int bioSeekForRead(BIOSTRUCT* s, LONG count) {
  if (!s || !csbiostream::isRead(s)) return BIOERR_NOTREAD;
  s->transferCount = 0;
  if (count < 0) return BIOERR_BAD;
  LONG done = 0;
  while (done < count) {
    if (s->room > 0) {
      LONG part = count - done < s->room ? count - done : s->room;
      s->current += part;
      s->room -= part;
      done += part;
      continue;
    }
    LONG got = 0;
    int rc;
    if (count - done > csbiostream::kDirectChunk) {
      rc = csbiostream::skipSource(s, count - done - csbiostream::kDirectChunk, &got);
      done += got;
    } else {
      rc = csbiostream::refill(s);
      got = s->room;
    }
    if (rc) {
      s->transferCount = done;
      return rc;
    }
    if (got == 0) break;
  }
  s->transferCount = done;
  return 0;
}

LONG bioGetPosition(BIOSTRUCT* s) {
  if (!s) return 0;
  return csbiostream::isWrite(s) ? csbiostream::writePosition(s) : s->sourceOffset - s->room;
}

LONG bioGetRestSize(BIOSTRUCT* s) { return s ? s->sourceSize - bioGetPosition(s) : 0; }

LONG bioGetSize(BIOSTRUCT* s) { return s ? s->sourceSize : 0; }

void bioCloseOpenBlobs(void* cursor, void* recordBuffer) {
  const csbiostream::EngineBlobCalls* engine = csbiostream::Engine();
  if (engine && cursor && recordBuffer)
    engine->free(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(cursor)), static_cast<BYTE*>(recordBuffer), 0);
}

void* LoadPDllFormBlock(void* module, int index) {
  return module ? static_cast<PDllModule*>(module)->LoadBlock(index) : nullptr;
}

void FreePDllLoadedBlock(void* module, void* block) {
  if (module && block) static_cast<PDllModule*>(module)->FreeBlock(block);
}

const CatVersionInfo* GetCatInfo(SHORT key) {
  for (const auto& entry : csbiostream::kVersions)
    if (entry.key == key) return &entry;
  return nullptr;
}

void GetCatVersions(int kind, SHORT* current, SHORT* oldest, SHORT* required) {
  const CatVersionInfo* info = GetCatInfo(static_cast<SHORT>(kind - 512));
  if (kind < 0 || kind > 511) info = nullptr;
  if (current) *current = info ? info->current : 0;
  if (oldest) *oldest = info ? info->oldest : 0;
  if (required) *required = info ? info->required : 0;
}

int CheckCatVersion(int kind, int documentVersion, int requiredReader) {
  SHORT current, oldest, required;
  GetCatVersions(kind, &current, &oldest, &required);
  if (!current) return 0;
  return documentVersion >= oldest && current >= requiredReader ? documentVersion : 0;
}
