// The database engine's interface: every operation is a plain stdcall function that
// answers a 16-bit result code; zqeldr exposes them by ordinal (its VrOrdinals table).
// Handles are opaque 32-bit words. Records passed in and out are packed, little-endian.
#pragma once
#include <cstddef>
#include "win32/types.h"

typedef DWORD hZqeSes;
typedef DWORD hZqeDb;
typedef DWORD hZqeCur;
typedef WORD ZqeResult;

// ---- Result codes --------------------------------------------------------------------
enum : WORD {
  ZQE_OK = 0,
  ZQE_BOF = 8705,              // before the first record
  ZQE_EOF = 8706,              // after the last record
  ZQE_RECMOVED = 8707,         // 8707-8710: the record has moved
  ZQE_RECMOVED_LAST = 8710,
  ZQE_NOCURRREC = 8711,        // no current record
  ZQE_NOTFOUND = 8712,
  ZQE_INDEXNOTFOUND = 9997,
  ZQE_NOMEMORY = 9473,
  ZQE_OPENFAILED = 9988,       // the file could not be opened or created
  ZQE_NOTATABLE = 9993,        // the file is not a table, or it is damaged
  ZQE_FILEEXISTS = 9985,       // the table exists and overwriting was not asked for
  ZQE_NOSUCHTABLE = 10024,     // no such table
  ZQE_WRITEFAILED = 9987,     // the table file could not be written
  ZQE_INVALIDHNDL = 9998,     // a handle that is not open
  ZQE_INVALIDPARAM = 9999,
  ZQE_INVALIDFIELDNO = 11265,
  ZQE_NOTINITIALIZED = 11268, // the engine was not started
  ZQE_ALREADYINIT = 11269,
  ZQE_OPENDBFIRST = 10044,     // open a database first
  ZQE_LOCKED = 10241,          // locked by another user
  ZQE_LOCKEDSESSION = 10247,   // locked in this session
  ZQE_CHANGED = 10259,         // changed by another user since read
  ZQE_DELETED = 10260,         // deleted by another user since read
  ZQE_KEYVIOL = 9729,          // a record with this key exists
  ZQE_REQUIRED = 9732,         // a key field is blank
  ZQE_BADFIELDTYPE = 12545,   // a field type the engine does not know
  ZQE_READONLYFIELD = 10763,   // read-only table or field
  ZQE_INDEXNOTMAINT = 12034,
  ZQE_NOTBUILT = 15871,        // the operation is not built yet
};

// ---- Field types (logical) and subtypes ----------------------------------------------
enum : WORD {
  ZQE_FLD_UNKNOWN = 0,
  ZQE_FLD_ALPHA = 1,      // zero-terminated text, size characters
  ZQE_FLD_DATE = 2,       // 32-bit day number
  ZQE_FLD_BLOB = 3,
  ZQE_FLD_LOGICAL = 4,    // 16-bit 0 / 1
  ZQE_FLD_SHORT = 5,      // 16-bit signed
  ZQE_FLD_LONG = 6,       // 32-bit signed
  ZQE_FLD_NUMBER = 7,     // 64-bit floating
  ZQE_FLD_BCD = 8,
  ZQE_FLD_BYTES = 9,      // fixed-size bytes
  ZQE_FLD_TIME = 10,      // 32-bit milliseconds since midnight
  ZQE_FLD_TIMESTAMP = 11, // 64-bit floating, day * 86 400 000 + milliseconds
  ZQE_FLD_USHORT = 12,
  ZQE_FLD_ULONG = 13,
  ZQE_FLD_FLOATIEEE = 14,
  ZQE_FLD_VARBYTES = 15,
};
enum : WORD {
  ZQE_SUB_MONEY = 21,
  ZQE_SUB_MEMO = 22,
  ZQE_SUB_BINARY = 23,
  ZQE_SUB_FMTMEMO = 24,
  ZQE_SUB_OLE = 25,
  ZQE_SUB_GRAPHIC = 26,
  ZQE_SUB_AUTOINC = 29,
};

// ---- Records -------------------------------------------------------------------------
#pragma pack(push, 1)

// The start record (operation 2).
struct ZqeStartRecord {
  WORD version;           // 451
  char workDir[261];
  char iniFile[261];
  char langDriver[32];
  char clientName[32];
};
static_assert(sizeof(ZqeStartRecord) == 588);

// A field descriptor (62 bytes).
struct ZqeFieldDesc {
  WORD fieldNum;          // 1-based
  char name[32];
  WORD type;              // 34
  WORD subType;           // 36
  SHORT units1;           // 38 size
  SHORT units2;           // 40 decimals
  WORD offset;            // 42 in the record buffer
  WORD length;            // 44 in the record buffer
  WORD nullOffset;        // 46 the field's blank byte in the record buffer
  BYTE reserved[14];
};
static_assert(sizeof(ZqeFieldDesc) == 62);
static_assert(offsetof(ZqeFieldDesc, type) == 34 && offsetof(ZqeFieldDesc, subType) == 36);
static_assert(offsetof(ZqeFieldDesc, units1) == 38 && offsetof(ZqeFieldDesc, units2) == 40);
static_assert(offsetof(ZqeFieldDesc, offset) == 42 && offsetof(ZqeFieldDesc, length) == 44);

// An index descriptor (893 bytes).
struct ZqeIndexDesc {
  char name[261];
  WORD indexId;           // 261
  char tagName[32];       // 263
  char format[32];        // 295
  WORD primary;           // 327
  WORD unique;            // 329
  WORD descending;        // 331
  WORD maintained;        // 333
  WORD subset;            // 335
  WORD expIdx;            // 337
  WORD passThrough;       // 339
  WORD keyFieldCount;     // 341
  WORD keyLen;            // 343
  WORD engineWord;        // 345
  WORD keyExpType;        // 347
  WORD keyFields[16];     // 349
  char keyExp[221];       // 381
  char keyCond[221];      // 602
  WORD caseInsensitive;   // 823
  BYTE engineWords[4];    // 825
  WORD descFields[16];    // 829
  BYTE reserved[32];      // 861
};
static_assert(sizeof(ZqeIndexDesc) == 893);
static_assert(offsetof(ZqeIndexDesc, primary) == 327 && offsetof(ZqeIndexDesc, keyFieldCount) == 341);
static_assert(offsetof(ZqeIndexDesc, keyFields) == 349 && offsetof(ZqeIndexDesc, caseInsensitive) == 823);
static_assert(offsetof(ZqeIndexDesc, descFields) == 829);

// The create block (operation 230), 682 bytes; the arrays are the caller's.
struct ZqeCreateBlock {
  char tableName[261];
  char tableType[32];     // 261
  char errTable[261];     // 293
  char userName[32];      // 554
  char password[32];      // 586
  WORD protect;           // 618
  WORD pack;              // 620
  WORD fieldCount;        // 622
  DWORD fieldOps;         // 624 pointers, 32-bit
  DWORD fields;           // 628 ZqeFieldDesc*
  WORD indexCount;        // 632
  DWORD indexOps;         // 634
  DWORD indexes;          // 638 ZqeIndexDesc*
  WORD secCount;          // 642
  DWORD secOps;
  DWORD secs;
  WORD valCheckCount;     // 652
  DWORD valCheckOps;
  DWORD valChecks;
  WORD refIntCount;       // 662
  DWORD refIntOps;
  DWORD refInts;
  WORD optParamCount;     // 672
  DWORD optParamDescs;
  DWORD optParamValues;   // 678
};
static_assert(sizeof(ZqeCreateBlock) == 682);
static_assert(offsetof(ZqeCreateBlock, fieldCount) == 622 && offsetof(ZqeCreateBlock, fields) == 628);
static_assert(offsetof(ZqeCreateBlock, indexCount) == 632 && offsetof(ZqeCreateBlock, indexes) == 638);
static_assert(offsetof(ZqeCreateBlock, optParamValues) == 678);

// Cursor properties (operation 7).
struct ZqeCursorProps {
  char tableName[261];     // 0
  WORD fileNameSize;       // 261
  char tableType[32];      // 263
  WORD fields;             // 295
  WORD recSize;            // 297 logical record size
  WORD recBufSize;         // 299 record-buffer size
  WORD keySize;            // 301
  WORD indexes;            // 303
  WORD valChecks;          // 305
  WORD refIntChecks;       // 307
  WORD bookMarkSize;       // 309
  WORD bookMarkStable;     // 311
  DWORD openMode;          // 313 0 read/write, 1 read-only
  DWORD shareMode;         // 317 0 shared, 1 exclusive
  WORD indexed;            // 321
  SHORT seqNums;           // 323 1 sequence numbers, 0 record numbers, negative neither
  WORD softDeletes;        // 325
  WORD deletedOn;          // 327
  WORD refRange;           // 329
  WORD translateMode;      // 331 mirrors cursor property 0x50005
  WORD restrVersion;       // 333
  WORD blobSlots;          // 335
  WORD protect;            // 337
  DWORD rights;            // 339 table rights (low five bits: all)
  WORD famRights;          // 343
  WORD blobFields;         // 345
  WORD tableLevelHi;       // 347
  WORD fieldMapped;        // 349
  WORD tableLevel;         // 351
  char langDriver[32];     // 353
  WORD sqlFlags;           // 385
  WORD blockSize;          // 387
  WORD strictRefInt;       // 389
  WORD filters;            // 391
  WORD tempTable;          // 393
  BYTE reserved[26];
};
static_assert(offsetof(ZqeCursorProps, tableType) == 263 && offsetof(ZqeCursorProps, fields) == 295);
static_assert(offsetof(ZqeCursorProps, bookMarkSize) == 309 && offsetof(ZqeCursorProps, openMode) == 313);
static_assert(offsetof(ZqeCursorProps, shareMode) == 317 && offsetof(ZqeCursorProps, translateMode) == 331);
static_assert(offsetof(ZqeCursorProps, rights) == 339 && offsetof(ZqeCursorProps, tableLevel) == 351);
static_assert(offsetof(ZqeCursorProps, langDriver) == 353 && offsetof(ZqeCursorProps, blockSize) == 387);
static_assert(offsetof(ZqeCursorProps, filters) == 391);
static_assert(sizeof(ZqeCursorProps) == 421);

// Error information (operation 290).
struct ZqeErrInfo {
  WORD code;
  char message[128];
  char context[4][128];
};
static_assert(sizeof(ZqeErrInfo) == 2 + 5 * 128);

#pragma pack(pop)

// ---- Operations (ordinal in the comment) -----------------------------------------------
#define ZQEAPI extern "C" __attribute__((visibility("default"))) ZqeResult WINAPI

ZQEAPI ZqeInit(const ZqeStartRecord* start);                                   // 2
ZQEAPI ZqeExit();                                                              // 3
ZQEAPI ZqeOpenDatabase(const char* name, const char* type, WORD openMode,     // 4
                       WORD shareMode, hZqeDb* db);
ZQEAPI ZqeCloseDatabase(hZqeDb* db);                                           // 5
ZQEAPI ZqeOpenTable(hZqeDb db, const char* tableName, const char* driverType,  // 6
                    const char* indexName, WORD openMode, WORD shareMode, hZqeCur* cur);
ZQEAPI ZqeGetCursorProps(hZqeCur cur, ZqeCursorProps* props);                  // 7
ZQEAPI ZqeGetFieldDescs(hZqeCur cur, ZqeFieldDesc* descs);                     // 9
ZQEAPI ZqeCloseCursor(hZqeCur* cur);                                           // 12
ZQEAPI ZqeSetToBegin(hZqeCur cur);                                             // 13
ZQEAPI ZqeSetToEnd(hZqeCur cur);                                               // 14
ZQEAPI ZqeGetNextRecord(hZqeCur cur, WORD lock, BYTE* rec, void* recProps);    // 16
ZQEAPI ZqeGetPriorRecord(hZqeCur cur, WORD lock, BYTE* rec, void* recProps);   // 17
ZQEAPI ZqeGetRecord(hZqeCur cur, WORD lock, BYTE* rec, void* recProps);        // 18
ZQEAPI ZqeGetRelativeRecord(hZqeCur cur, LONG offset, WORD lock, BYTE* rec,    // 19
                            void* recProps);
ZQEAPI ZqeGetRecordCount(hZqeCur cur, DWORD* count);                           // 21
ZQEAPI ZqeInsertRecord(hZqeCur cur, WORD lock, BYTE* rec);                     // 22
ZQEAPI ZqeModifyRecord(hZqeCur cur, BYTE* rec, WORD freeLock);                 // 23
ZQEAPI ZqeDeleteRecord(hZqeCur cur, BYTE* rec);                                // 24
ZQEAPI ZqeNewSession(const char* name, hZqeSes* ses);                          // 70
ZQEAPI ZqeSelectSession(hZqeSes ses);                                          // 71
ZQEAPI ZqeGetCurrentSession(hZqeSes* ses);                                     // 72
ZQEAPI ZqeCloseSession(hZqeSes ses);                                           // 73
// dest receives the field in the record's form; *blank is 1 for a blank field.
ZQEAPI ZqeGetField(hZqeCur cur, WORD field, const BYTE* rec, void* dest, WORD* blank);  // 207
// A null src makes the field blank.
ZQEAPI ZqePutField(hZqeCur cur, WORD field, BYTE* rec, const void* src);       // 208
ZQEAPI ZqeDateEncode(WORD month, WORD day, SHORT year, LONG* date);            // 210
ZQEAPI ZqeDateDecode(LONG date, WORD* month, WORD* day, SHORT* year);          // 211
ZQEAPI ZqeInitRecord(hZqeCur cur, BYTE* rec);                                  // 221
ZQEAPI ZqeCreateTable(hZqeDb db, WORD overwrite, const ZqeCreateBlock* block); // 230
ZQEAPI ZqeDeleteTable(hZqeDb db, const char* tableName, const char* driverType);  // 234
ZQEAPI ZqeTimeEncode(WORD hour, WORD minute, WORD milliSeconds, LONG* time);   // 242
ZQEAPI ZqeTimeDecode(LONG time, WORD* hour, WORD* minute, WORD* milliSeconds); // 243
ZQEAPI ZqeTimeStampEncode(LONG date, LONG time, double* stamp);                // 244
ZQEAPI ZqeTimeStampDecode(double stamp, LONG* date, LONG* time);               // 245
ZQEAPI ZqeGetErrorInfo(WORD full, ZqeErrInfo* info);                           // 290
ZQEAPI ZqeGetErrorString(WORD code, char* message);                            // 298 (128 bytes)
ZQEAPI ZqeGetErrorContext(WORD kind, char* context);                           // 299 (128 bytes)
ZQEAPI ZqeGetErrorEntry(WORD entry, WORD* code, char* message);                // 300

// ---- The table of all operations ---------------------------------------------------------
struct ZqeOperation {
  WORD ordinal;
  const char* role;
  FARPROC proc;   // null: not built yet
};
// All operations the system binds, in ordinal order, ended by ordinal 0.
extern "C" __attribute__((visibility("default"))) const ZqeOperation ZqeOperations[];
// The code an operation that is not built yet answers: ZQE_NOTBUILT; ZQE_OK when built.
extern "C" __attribute__((visibility("default"))) ZqeResult ZqeOperationStatus(WORD ordinal);
