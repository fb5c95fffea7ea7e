// The engine's callbacks into the database services: the input request (the user chooses
// what the engine shall do), the text locator of formatted memos, and the BLOB converter,
// which the engine drives step by step while it copies BLOB values between fields of
// different kinds. The records keep the engine's layout; where the engine's record holds
// a pointer, it holds a 32-bit reference here (VNMcallbackData, VNMcallbackCall), which
// the engine is given to resolve them (its client-references operation).
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "zqe/zqe.h"

struct VNMSession;

// Callback kinds.
#define VNM_CB_INPUTREQUEST 3
#define VNM_CB_MEMOTEXT 9
#define VNM_CB_BLOBCONVERT 19

// The "Information Requested" dialog.
#define IDD_VNM_INPUTREQUEST 24630
#define IDC_VNM_IRMESSAGE 2171
#define IDC_VNM_IRCHOICE 2172  // + choice 0 to 3
#define IDC_VNM_IRHELPTEXT 2176
#define IDC_VNM_IRREMEMBER 2177

// Answers.
enum : DWORD {
  VNM_IR_ABORT = 2,
  VNM_IR_ANSWERED = 3,
  VNM_BLOB_CONVERTER_SET = 4,
  VNM_BLOB_NOT_HERE = 2,
  VNM_BLOB_CONTINUE = 1,
  VNM_BLOB_DONE = 2,
};

// Request codes of the BLOB callback and the operations the converter asks of the engine.
enum : DWORD {
  VNM_BLOB_CHOOSE = 1,
  VNM_BLOB_BEGIN = 2,
  VNM_BLOB_END = 3,
  VNM_BLOB_OP_READ = 5,
  VNM_BLOB_OP_WRITE = 6,
  VNM_BLOB_OP_COPY = 7,
  VNM_BLOB_OP_LENGTH = 8,
  VNM_BLOB_OP_GIVEUP = 10,
  VNM_BLOB_OP_TABLE = 11,
  VNM_BLOB_OP_SUBTYPE = 13,
};

// Field types of the BLOB converter, in the engine's numbering.
enum : WORD {
  VNM_FLD_MEMO = 262,
  VNM_FLD_FMTMEMO = 264,
  VNM_FLD_OLE = 265,
  VNM_FLD_DBMEMO = 515,
  VNM_FLD_DBOLE = 520,
  VNM_FLD_SERVER = 768,  // above: the types of server drivers
};

#pragma pack(push, 1)
struct VNMInputChoice {
  char keyword[32];
  char help[128];
};
struct VNMInputRequest {
  DWORD request;  // 1: a table was not found
  WORD count;     // choices, at most 4
  WORD selected;  // 1-based, in and out
  WORD remember;  // in: the engine offers to remember; out: the user's wish
  char message[128];
  VNMInputChoice choices[4];
};
static_assert(sizeof(VNMInputRequest) == 778 && offsetof(VNMInputRequest, message) == 10 &&
                  offsetof(VNMInputRequest, choices) == 138,
              "input request");

struct VNMMemoWindow {
  DWORD offset;
  DWORD length;
  DWORD buffer;  // reference of its buffer
};
static_assert(sizeof(VNMMemoWindow) == 12, "memo window");

struct VNMMemoLocator {
  WORD version;  // 3
  WORD size;     // 24
  WORD sizeA;
  WORD sizeB;
  DWORD unused;
  DWORD windowA;  // references of the two window descriptors
  DWORD windowB;
  DWORD reader;  // function reference of the header reader
};
static_assert(sizeof(VNMMemoLocator) == 24 && offsetof(VNMMemoLocator, windowA) == 12, "memo locator");

struct VNMBlobConvRequest {
  DWORD code;
  WORD sourceType;
  WORD targetType;
  WORD bufferSize;
  DWORD data;  // reference of the data
  DWORD count;
  DWORD sourcePos;
  DWORD targetPos;
  DWORD state;
  DWORD converter;  // function reference, set when a conversion is accepted
  BYTE reserved[4];
};
static_assert(sizeof(VNMBlobConvRequest) == 38 && offsetof(VNMBlobConvRequest, data) == 10 &&
                  offsetof(VNMBlobConvRequest, state) == 26 && offsetof(VNMBlobConvRequest, converter) == 30,
              "BLOB conversion request");
#pragma pack(pop)

// The memory a reference names (null when it names nothing now), and the call of a function
// reference: the BLOB converter with its request, or the memo header reader with a window
// descriptor. An unknown function answers 0.
SRVAPI BYTE* VNMcallbackData(DWORD reference);
SRVAPI LONG VNMcallbackCall(DWORD function, void* record);

// The callbacks as the engine calls them.
SRVAPI DWORD WINAPI VNMinputRequestCallback(DWORD kind, ULONG_PTR client, void* record);
SRVAPI DWORD WINAPI VNMmemoTextCallback(DWORD subCode, ULONG_PTR client, void* record);
SRVAPI DWORD WINAPI VNMblobConvertCallback(DWORD kind, ULONG_PTR client, void* record);

namespace coresvc::db {

// Engine start-up: the input request on the default session (its buffer is the session's).
void RegisterInputRequest(VNMSession* session);
// Every new session: the memo text locator and the BLOB converter, with the shared records.
void RegisterSessionCallbacks(VNMSession* session);

}  // namespace coresvc::db
