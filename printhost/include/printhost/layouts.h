// Byte layouts that the print server shares with its client programs: the shared-table header,
// the submit block and its command block, the job record and the status block. All integers
// are little-endian; the structures are packed so that they are the bytes themselves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "win32/types.h"

namespace printhost {

#pragma pack(push, 1)

// Head of every shared record table.
struct TableHeader {
  uint32_t kind;      // 0 plain, 1536 the status file
  uint32_t count;     // records in the slots
  uint32_t capacity;  // slots
  uint32_t changes;   // change counter
  uint32_t extra;     // bytes of the extra area
  uint8_t unused[8];  // the submit block keeps its pending flag at 20
};

// One command of a client, written into the submit block at offset 32.
struct CommandBlock {
  char name[10];
  uint32_t clientCode;
  char clientName[20];
  uint32_t jobId;
  uint32_t flags;  // PRINT: job flags; STATFLTR: filter bits
  uint32_t unused1;
  char path[260];
  char text1[260];
  char text2[260];
  uint8_t title[260];  // two-byte document characters
  char language[260];
  uint32_t copies;
  uint32_t values[3];
  uint8_t unused2[244];
};

// The submit block: a table header whose word at 20 is the pending flag, then one command.
struct SubmitBlock {
  uint8_t header[20];
  uint32_t pending;
  uint8_t unused[8];
  CommandBlock command;
};

// The record of the job queue, the current-job block and the status file.
struct JobRecord {
  uint32_t clientCode;
  char clientName[20];
  char language[3];
  uint32_t jobId;
  uint32_t state;
  uint32_t statusText;
  uint16_t firstPage;
  uint16_t pages;
  uint16_t started;
  uint16_t percent;
  SYSTEMTIME submitTime;
  SYSTEMTIME startTime;
  SYSTEMTIME endTime;
  char path[260];
  uint8_t unused1[48];
  uint32_t copies;
  uint32_t values[3];
  uint8_t title[520];  // two-byte document characters
  char text1[160];
  char text2[104];
  uint16_t kind;  // JobKind
  uint32_t flags;
  uint8_t unused2[19];
  uint8_t last;
};

// What status listeners receive in WM_COPYDATA.
struct StatusBlock {
  uint32_t code;
  uint32_t jobId;
  uint32_t clientCode;
  char documentName[260];
  uint8_t zero[260];
  double submitDate;  // OLE dates
  double startDate;
  uint32_t pages;
  uint32_t copies;
};

#pragma pack(pop)

static_assert(sizeof(TableHeader) == 28);
static_assert(sizeof(CommandBlock) == 1606);
static_assert(offsetof(CommandBlock, clientCode) == 10 && offsetof(CommandBlock, jobId) == 34);
static_assert(offsetof(CommandBlock, path) == 46 && offsetof(CommandBlock, title) == 826);
static_assert(offsetof(CommandBlock, language) == 1086 && offsetof(CommandBlock, copies) == 1346);
static_assert(offsetof(CommandBlock, unused2) == 1362);
static_assert(sizeof(SubmitBlock) == 1638 && offsetof(SubmitBlock, pending) == 20);
static_assert(offsetof(SubmitBlock, command) == 32);
static_assert(sizeof(JobRecord) == 1229);
static_assert(offsetof(JobRecord, jobId) == 27 && offsetof(JobRecord, state) == 31);
static_assert(offsetof(JobRecord, submitTime) == 47 && offsetof(JobRecord, endTime) == 79);
static_assert(offsetof(JobRecord, path) == 95 && offsetof(JobRecord, copies) == 403);
static_assert(offsetof(JobRecord, title) == 419 && offsetof(JobRecord, text1) == 939);
static_assert(offsetof(JobRecord, text2) == 1099 && offsetof(JobRecord, kind) == 1203);
static_assert(offsetof(JobRecord, flags) == 1205 && offsetof(JobRecord, last) == 1228);
static_assert(sizeof(StatusBlock) == 556);
static_assert(offsetof(StatusBlock, submitDate) == 532 && offsetof(StatusBlock, pages) == 548);

enum JobKind : uint16_t { kJobPrint = 0, kJobQuit = 1, kJobUnregister = 2 };

// Job states and status texts (also text identifiers of the language bundle).
constexpr uint32_t kStateQueued = 0;
constexpr uint32_t kStatePrinting = 32789;
constexpr uint32_t kStateFinished = 32793;
constexpr uint32_t kStatePaused = 32802;
constexpr uint32_t kTextPrinting = 32872;
constexpr uint32_t kTextCancelled = 32873;

// Status-filter bits.
constexpr uint32_t kFilterPublish = 0x00000001;
constexpr uint32_t kFilterProgress = 0x00020000;
constexpr uint32_t kFilterPageCount = 0x00040000;
constexpr uint32_t kFilterCurrentPage = 0x00100000;
constexpr uint32_t kFilterState = 0x00200000;

// Job flags: bit 0 keeps the job out of the status file.
constexpr uint32_t kJobFlagNoStatusFile = 1;

// A client code from up to three letters ("NW9" → 'N' | 'W' << 8 | '9' << 16).
constexpr uint32_t ClientCode(const char* letters) {
  uint32_t code = 0;
  for (int i = 0; i < 3 && letters[i]; ++i) code |= uint32_t(uint8_t(letters[i])) << (8 * i);
  return code;
}

}  // namespace printhost
