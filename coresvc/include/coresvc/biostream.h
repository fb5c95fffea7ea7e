// Tagged-record streams: one buffered stream type over a file, a movable global memory
// block, a BLOB field or the form blocks of a compiled module, with records that carry a
// tag and a length so readers can skip what they do not know. Also the table of current
// and oldest readable versions of each document section kind.
#pragma once
#include <cstddef>
#include <cstring>
#include "coresvc/coresvcapi.h"

#define BIO_BUFFER_SIZE 10240
#define BIO_RESERVE_MAX 4096
#define BIO_MAX_STREAMS 16

// Open flags.
#define BIO_READ 0x0001
#define BIO_WRITE 0x0002
#define BIO_BLOB_WAS_OPEN 0x0008
#define BIO_SIZE_ONLY 0x0010
#define BIO_BLOB_MODE1 0x0020
#define BIO_SRC_MODULE 0x0200
#define BIO_SRC_BLOB 0x0400
#define BIO_SRC_MEMORY 0x0800

// Result codes of the stream and record layers.
#define BIOERR_NOMEM 33025
#define BIOERR_BAD 33026
#define BIOERR_RECLEN 33040
#define BIOERR_NOTREAD 33041
#define BIOERR_READ 33042
#define BIOERR_PATCH 33043
#define BIOERR_WRITE 33044
#define BIOERR_TOOMANY 33045
#define BIOERR_NOTWRITE 33047
#define BIOERR_RESERVE 33048

// The stream record; the 10240-byte buffer follows it in the same allocation.
struct BIOSTRUCT {
  LONG bufferSize;     // 10240
  LONG sourceOffset;   // write: source offset of buffer[0]; read: just past the last byte fetched
  LONG reserveCount;   // bytes granted by the last bioReserve
  BYTE* current;       // next byte of the buffer to write or read
  LONG transferCount;  // bytes moved by the last read, skip or peek
  LONG room;           // write: free bytes left; read: unread bytes
  LONG version;        // document version, 3 when opened
  LONG reserved;
  LONG owner;          // the caller's value, not used by the stream
  LONG flags;          // open flags, low 16 bits significant
  LONG sourceSize;     // bytes in the source (write: largest extent written)
  ULONG_PTR source;    // file handle, memory handle, engine cursor or module object
  LONG_PTR detail[4];  // module blocks: block in hand, next index, offset in it, bytes left;
                       // BLOB: field number, record buffer
};
static_assert(sizeof(BIOSTRUCT) == 96, "stream record layout");
static_assert(offsetof(BIOSTRUCT, sourceOffset) == 4 && offsetof(BIOSTRUCT, current) == 16 &&
                  offsetof(BIOSTRUCT, room) == 28 && offsetof(BIOSTRUCT, version) == 32 &&
                  offsetof(BIOSTRUCT, flags) == 44 && offsetof(BIOSTRUCT, source) == 56 &&
                  offsetof(BIOSTRUCT, detail) == 64,
              "stream record layout");

// The caller's descriptor of one open record.
struct BIORECORD {
  SHORT tag;
  SHORT shortLength;  // positive: short form of exactly this length; negative: padded (v1, v2)
  LONG start;         // stream position of the record header
  LONG longLength;    // long form: the whole length
};
static_assert(sizeof(BIORECORD) == 12 && offsetof(BIORECORD, start) == 4 && offsetof(BIORECORD, longLength) == 8,
              "record descriptor layout");

// Source record of a memory stream: its first word is the memory handle.
struct BIOMEMSOURCE {
  HGLOBAL memory;
};

// Source record of a BLOB stream: an engine cursor, the field number and the record buffer.
struct BIOBLOBSOURCE {
  DWORD cursor;
  WORD field;
  BYTE* record;
};
static_assert(sizeof(BIOBLOBSOURCE) == 16 && offsetof(BIOBLOBSOURCE, field) == 4 &&
                  offsetof(BIOBLOBSOURCE, record) == 8,
              "BLOB source layout");

// Source record of a module-block stream.
struct BIOMODULESOURCE {
  void* module;  // a PDllModule
  LONG unused;
  LONG firstBlock;
};

// The three operations of a compiled module that streams use, in slot order. Block n is a
// 16-bit byte count followed by that many bytes.
class SRVCLASS PDllModule {
 public:
  virtual void FreeBlock(void* block) = 0;
  virtual void* LoadBlock(int index) = 0;  // null when there is no such block
  virtual int BlockSize(int index) = 0;
};

// Version-table entry of a document section kind (key = kind - 512).
struct CatVersionInfo {
  SHORT key;
  SHORT current;
  SHORT oldest;
  SHORT required;
};
static_assert(sizeof(CatVersionInfo) == 8, "version entry layout");

SRVAPI int bioOpen(LONG owner, const void* source, BIOSTRUCT** stream, DWORD flags);
SRVAPI int bioClose(BIOSTRUCT* stream, HGLOBAL* memory);
SRVAPI int bioWrite(BIOSTRUCT* stream, const void* data, LONG count);
SRVAPI int bioRead(BIOSTRUCT* stream, void* destination, LONG count);
SRVAPI int bioReserve(BIOSTRUCT* stream, LONG count, BYTE** pointer);
// A read of `count` bytes that the stream's buffer holds, or a write that it has room for, made
// in place as bioRead and bioWrite make it (the same fields changed); false, with nothing
// changed, where the call is needed. For the readers and writers of many short records.
inline bool bioReadBuffered(BIOSTRUCT* s, void* to, LONG count) {
  if (!s || !(s->flags & BIO_READ) || count < 0 || count > s->room) return false;
  std::memcpy(to, s->current, std::size_t(count));
  s->current += count;
  s->room -= count;
  s->transferCount = count;
  return true;
}
// A reserve of `count` bytes that the buffer holds, passed over in place as bioReserve passes
// them; false, with nothing changed, where the call is needed.
inline bool bioReserveBuffered(BIOSTRUCT* s, LONG count) {
  if (!s || count < 0 || count > s->room) return false;
  s->current += count;
  s->room -= count;
  s->reserveCount = count;
  return true;
}
inline bool bioWriteBuffered(BIOSTRUCT* s, const void* from, LONG count) {
  if (!s || !(s->flags & BIO_WRITE) || count < 0 || count > s->room) return false;
  std::memcpy(s->current, from, std::size_t(count));
  s->current += count;
  s->room -= count;
  return true;
}
SRVAPI int bioMakeRoom(BIOSTRUCT* stream, LONG count);
SRVAPI int bioWritePatch(BIOSTRUCT* stream, LONG position, const void* data, LONG count);
SRVAPI LONG bioGetReserveBufSize(void);
SRVAPI int bioOpenRecord(BIOSTRUCT* stream, BIORECORD* record);
SRVAPI int bioCloseRecord(BIOSTRUCT* stream, BIORECORD* record);
SRVAPI int bioPeekNewRecord(BIOSTRUCT* stream, void* twoBytes);
SRVAPI int bioSeek(BIOSTRUCT* stream, LONG position);
SRVAPI int bioSeekForRead(BIOSTRUCT* stream, LONG count);
SRVAPI LONG bioGetPosition(BIOSTRUCT* stream);
SRVAPI LONG bioGetRestSize(BIOSTRUCT* stream);
SRVAPI LONG bioGetSize(BIOSTRUCT* stream);
SRVAPI void bioCloseOpenBlobs(void* cursor, void* recordBuffer);
SRVAPI void* LoadPDllFormBlock(void* module, int index);
SRVAPI void FreePDllLoadedBlock(void* module, void* block);
SRVAPI const CatVersionInfo* GetCatInfo(SHORT key);
SRVAPI void GetCatVersions(int kind, SHORT* current, SHORT* oldest, SHORT* required);
SRVAPI int CheckCatVersion(int kind, int documentVersion, int requiredReader);
// True for the tags that readers accept: 0 to 77, -256 to -1, -512 to -503.
SRVAPI BOOL bioIsValidTag(int tag);
