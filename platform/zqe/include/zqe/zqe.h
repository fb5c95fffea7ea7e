// The database engine's interface: every operation is a plain function that answers a
// 16-bit result code; zqeldr exposes them by ordinal (its VrOrdinals table). Handles are
// opaque 32-bit words, values of the engine's tables (below 2^31, so they survive a
// 32-bit field). Records passed in and out are packed, little-endian, except the create
// block, which carries pointers and takes the natural layout.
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
  ZQE_NOCURRREC = 8709,        // no current record
  ZQE_NOTFOUND = 8710,
  ZQE_INDEXNOTFOUND = 9997,
  ZQE_NOMEMORY = 9473,
  ZQE_OPENFAILED = 9988,       // the file could not be opened or created
  ZQE_NOTATABLE = 8962,        // the file is not a table, or it is damaged
  ZQE_FILEEXISTS = 13057,       // the table exists and overwriting was not asked for
  ZQE_NOSUCHTABLE = 10024,     // no such table
  ZQE_WRITEFAILED = 9218,     // the table file could not be written
  ZQE_INVALIDHNDL = 9990,     // a handle that is not open
  ZQE_INVALIDPARAM = 9986,
  ZQE_INVALIDFIELDNO = 9999,
  ZQE_NOTINITIALIZED = 10758, // the engine was not started
  ZQE_ALREADYINIT = 10759,
  ZQE_OPENDBFIRST = 10044,     // open a database first
  ZQE_LOCKED = 10241,          // locked by another user
  ZQE_LOCKEDSESSION = 10247,   // locked in this session
  ZQE_CHANGED = 10259,         // changed by another user since read
  ZQE_DELETED = 10260,         // deleted by another user since read
  ZQE_KEYVIOL = 9729,          // a record with this key exists
  ZQE_REQUIRED = 9732,         // a key field is blank
  ZQE_BADFIELDTYPE = 10000,   // a field type the engine does not know
  ZQE_READONLYFIELD = 10763,   // read-only table or field
  ZQE_INDEXNOTMAINT = 12034,
  ZQE_NOTBUILT = 12290,        // the operation is not built yet
  ZQE_BLOBNOTOPEN = 10755,     // the BLOB is not open
  ZQE_BLOBOPENED = 10754,      // the BLOB is open already
  ZQE_BLOBREADONLY = 10033,    // the BLOB was opened for reading
  ZQE_TABLEINUSE = 10243,      // the table is open
  ZQE_KEYOUTOFRANGE = 8710,    // the key lies outside the cursor's range
  ZQE_DIFFBOOKMARK = 10021,     // a bookmark of another table or order
  ZQE_INDEXEXISTS = 10027,     // an index of that name exists
  ZQE_INVALIDFILENAME = 10022, // a table name that cannot be a file name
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

// BCD field record: precision, then sign (0x80) and decimal places (low 6 bits), then
// two digits per byte, high nibble first, the digits right-aligned to the places.
inline constexpr WORD kZqeBcdSize = 34;
// A varbytes field in the record buffer: a 16-bit length, then the bytes.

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
  BYTE reserved[14];      // 48 as given out: 32-bit validity-check flag, 52 32-bit field rights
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

#pragma pack(pop)

struct ZqeSecDesc;
struct ZqeValCheckDesc;
struct ZqeRefIntDesc;

// The create block (operation 230). It lives only in memory, so it takes the natural
// layout: the arrays it points to are the caller's, and its pointers are full pointers.
// The operation arrays hold ZQE_CR_... codes, one 32-bit word per entry.
struct ZqeCreateBlock {
  char tableName[261];
  char tableType[32];     // 261
  char errTable[261];     // 293
  char userName[32];      // 554
  char password[32];      // 586
  WORD protect;           // 618
  WORD pack;              // 620
  WORD fieldCount;        // 622
  const DWORD* fieldOps;
  const ZqeFieldDesc* fields;
  WORD indexCount;
  const DWORD* indexOps;
  const ZqeIndexDesc* indexes;
  WORD secCount;
  const DWORD* secOps;
  const ZqeSecDesc* secs;
  WORD valCheckCount;
  const DWORD* valCheckOps;
  const ZqeValCheckDesc* valChecks;
  WORD refIntCount;
  const DWORD* refIntOps;
  const ZqeRefIntDesc* refInts;
  WORD optParamCount;
  const ZqeFieldDesc* optParamDescs;  // optParamCount descriptors of the values' block
  const void* optParamValues;
};
static_assert(sizeof(ZqeCreateBlock) == 760);
static_assert(offsetof(ZqeCreateBlock, fieldCount) == 622 && offsetof(ZqeCreateBlock, fields) == 632);
static_assert(offsetof(ZqeCreateBlock, indexCount) == 640 && offsetof(ZqeCreateBlock, indexes) == 656);
static_assert(offsetof(ZqeCreateBlock, optParamCount) == 736 && offsetof(ZqeCreateBlock, optParamValues) == 752);

#pragma pack(push, 1)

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

// A record of the table list (operation 33).
struct ZqeTableListRec {
  char name[261];          // file name without folder
  char ext[32];            // 261
  char type[32];           // 293
  LONG date;               // 325 day number of the last change
  LONG time;               // 329 milliseconds
  DWORD size;              // 333 bytes
  WORD view;               // 337
  WORD synonym;            // 339
};
static_assert(sizeof(ZqeTableListRec) == 341 && offsetof(ZqeTableListRec, date) == 325);

// A record of the field-type list of a driver (operation 86).
struct ZqeFieldTypeRec {
  WORD id;                 // 0
  char name[32];           // 2
  char text[32];           // 34
  WORD type;               // 66
  WORD subType;            // 68
  WORD maxUnits1;          // 70
  WORD maxUnits2;          // 72
  WORD size;               // 74 record-buffer bytes (0 when it depends on units1)
  WORD required;           // 76
  WORD defaults;           // 78
  WORD minMax;             // 80
  WORD refInt;             // 82
  WORD check;              // 84
  WORD keyable;            // 86
  WORD bookmarks;          // 88
};
static_assert(sizeof(ZqeFieldTypeRec) == 90 && offsetof(ZqeFieldTypeRec, type) == 66);

// A record of the configured databases (operation 82).
struct ZqeDbDesc {
  char name[32];
  char text[32];           // 32
  char phyName[261];       // 64
  char dbType[32];         // 325
};
static_assert(sizeof(ZqeDbDesc) == 357 && offsetof(ZqeDbDesc, dbType) == 325);

// A driver's description (operation 81); the login flag at 110.
struct ZqeDriverDesc {
  char type[32];
  char text[32];           // 32
  char dbType[32];         // 64
  WORD category;           // 96 0 files, 1 server
  BYTE reserved[12];       // 98
  WORD login;              // 110
  BYTE reserved2[16];
};
static_assert(sizeof(ZqeDriverDesc) == 128 && offsetof(ZqeDriverDesc, login) == 110);

#pragma pack(pop)

// Callbacks (operation 206): called with the kind, the client value (pointer-sized, so it
// may carry an address) and the registered buffer; the answer is the kind's.
typedef DWORD(WINAPI* ZqeCallbackFn)(DWORD kind, ULONG_PTR client, void* data);
enum : WORD {
  ZQE_CB_RESTRUCTURE = 8,
  ZQE_CB_RECORDSCHANGED = 5,  // records of the cursor's table were written by another cursor or user
  ZQE_CB_STRUCTCHANGED = 18,  // the structure of the cursor's table changed
};

// ---- Operations (ordinal in the comment) -----------------------------------------------
#define ZQEAPI extern "C" __attribute__((visibility("default"))) ZqeResult WINAPI

ZQEAPI ZqeInit(const ZqeStartRecord* start);                                   // 2
ZQEAPI ZqeExit();                                                              // 3
ZQEAPI ZqeOpenDatabase(const char* name, const char* type, WORD openMode,     // 4
                       WORD shareMode, const char* password, WORD paramCount,
                       const ZqeFieldDesc* paramDescs, const void* paramValues, hZqeDb* db);
ZQEAPI ZqeCloseDatabase(hZqeDb* db);                                           // 5
// indexId is used when indexName is empty (0xFFFF: the order of the records).
ZQEAPI ZqeOpenTable(hZqeDb db, const char* tableName, const char* driverType,  // 6
                    const char* indexName, const char* tagName, WORD indexId, WORD openMode,
                    WORD shareMode, WORD translateMode, WORD uniDirectional, const void* params,
                    hZqeCur* cur);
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

ZQEAPI ZqeSetToCursor(hZqeCur dest, hZqeCur src);                               // 15
// Range on the leading fields of the active index; null keys leave that end open.
ZQEAPI ZqeSetRange(hZqeCur cur, WORD keyItself, WORD lowFields, WORD lowLen,    // 28
                   const BYTE* low, WORD lowIncl, WORD highFields, WORD highLen,
                   const BYTE* high, WORD highIncl);
ZQEAPI ZqeGetDirectory(hZqeDb db, WORD defaultDir, char* dir);                  // 31 (261 bytes)
ZQEAPI ZqeSetDirectory(hZqeDb db, const char* dir);                             // 32
ZQEAPI ZqeOpenTableList(hZqeDb db, WORD extended, WORD system, const char* wild,  // 33
                        hZqeCur* list);
ZQEAPI ZqeOpenIndexList(hZqeDb db, const char* tableName, const char* driverType,  // 35
                        hZqeCur* list);
ZQEAPI ZqeForceReread(hZqeCur cur);                                              // 66
ZQEAPI ZqeSetPrivateDir(const char* dir);                                        // 78
ZQEAPI ZqeSetRetryPeriod(WORD seconds);                                          // 79
ZQEAPI ZqeOpenDriverList(hZqeCur* list);                                         // 80
ZQEAPI ZqeGetDriverDesc(const char* driverType, ZqeDriverDesc* desc);            // 81
ZQEAPI ZqeOpenDatabaseList(hZqeCur* list);                                       // 82
ZQEAPI ZqeOpenFieldTypesList(const char* driverType, const char* tableType,      // 86
                             hZqeCur* list);
// Optional parameters of a driver type (90: its defaults, DRIVERS\<type>\DB OPEN) or of a
// configured database (91: DATABASES\<alias>\DB OPEN; a name that is no alias but a driver
// type gives that driver's). Names are OEM text. At most 40 parameters, written as 62-byte
// descriptors (number, name, type ZQE_FLD_ALPHA, size 127 at 38, offset at 42, length 128
// at 44) and a block of 128 bytes per parameter; with both buffers null only the count is
// given. Only kind ZQE_OPTPARAM_DBOPEN is known.
enum : WORD { ZQE_OPTPARAM_DBOPEN = 4 };
ZQEAPI ZqeGetDriverOptParams(WORD kind, const char* driverType, WORD* count,     // 90
                             ZqeFieldDesc* descs, BYTE* values);
ZQEAPI ZqeGetDatabaseOptParams(WORD kind, const char* dbName, WORD* count,      // 91
                               ZqeFieldDesc* descs, BYTE* values);
ZQEAPI ZqeLoadDriver(const char* driverType);                                    // 92
// mode 0 read, 1 read and write.
enum : WORD { ZQE_BLOB_READWRITE = 0, ZQE_BLOB_READONLY = 1 };  // BLOB open modes (100)
ZQEAPI ZqeOpenBlob(hZqeCur cur, BYTE* rec, WORD field, WORD mode);               // 100
ZQEAPI ZqeGetBlobSize(hZqeCur cur, BYTE* rec, WORD field, DWORD* size);          // 101
ZQEAPI ZqeGetBlob(hZqeCur cur, BYTE* rec, WORD field, DWORD offset, DWORD len,   // 102
                  void* dest, DWORD* read);
ZQEAPI ZqePutBlob(hZqeCur cur, BYTE* rec, WORD field, DWORD offset, DWORD len,   // 103
                  const void* src);
ZQEAPI ZqeTruncateBlob(hZqeCur cur, BYTE* rec, WORD field, DWORD len);           // 104
// field 0 frees every BLOB of the record buffer.
ZQEAPI ZqeFreeBlob(hZqeCur cur, BYTE* rec, WORD field);                          // 105
ZQEAPI ZqeGetNetUserName(char* name);                                            // 126 (32 bytes)
// A null callback clears the registration of that cursor (0: the session) and kind.
ZQEAPI ZqeRegisterCallback(hZqeCur cur, WORD kind, ULONG_PTR client, WORD bufLen, // 206
                           void* buf, ZqeCallbackFn fn);
ZQEAPI ZqeOpenIndex(hZqeCur cur, const char* indexName, WORD indexId);           // 212
ZQEAPI ZqeSwitchToIndex(hZqeCur cur, const char* indexName, const char* tagName,  // 214
                        WORD indexId, WORD stayOnRecord);
// number 0 is the active index.
ZQEAPI ZqeGetIndexDesc(hZqeCur cur, WORD number, ZqeIndexDesc* desc);            // 215
// The key of the active index from a record buffer (or the current record when null):
// the key fields' record-buffer bytes, then one blank byte per key field.
ZQEAPI ZqeExtractKey(hZqeCur cur, const BYTE* rec, BYTE* key);                   // 216
ZQEAPI ZqeGetBookMark(hZqeCur cur, BYTE* bookmark);                              // 217
ZQEAPI ZqeSetToBookMark(hZqeCur cur, const BYTE* bookmark);                      // 218
// *result: 0 the same record, 1 the first after the second, -1 before.
ZQEAPI ZqeCompareBookMarks(hZqeCur cur, const BYTE* first, const BYTE* second,   // 219
                           SHORT* result);
ZQEAPI ZqeCloneCursor(hZqeCur cur, WORD readOnly, WORD uniDirectional,           // 220
                      hZqeCur* clone);
ZQEAPI ZqeSetToSeqNo(hZqeCur cur, DWORD seqNo);                                  // 222
// *blank answers 1 for a blank value; the value is in the record's form.
ZQEAPI ZqeVerifyField(hZqeCur cur, WORD field, const void* value, WORD* blank);  // 224
ZQEAPI ZqeCopyTable(hZqeDb db, WORD overwrite, const char* srcName,              // 232
                    const char* srcType, const char* destName);
ZQEAPI ZqeRenameTable(hZqeDb db, const char* oldName, const char* driverType,    // 233
                      const char* newName);
ZQEAPI ZqeAddIndex(hZqeDb db, hZqeCur cur, const char* tableName,                // 235
                   const char* driverType, const ZqeIndexDesc* desc, const char* keyViolName);
ZQEAPI ZqeDeleteIndex(hZqeDb db, hZqeCur cur, const char* tableName,             // 236
                      const char* driverType, const char* indexName, const char* tagName,
                      WORD indexId);
ZQEAPI ZqeGetIndexSeqNo(hZqeCur cur, const char* indexName, const char* tagName,  // 238
                        WORD indexId, WORD* seqNo);
ZQEAPI ZqeSetToRecordNo(hZqeCur cur, DWORD recNo);                               // 239
ZQEAPI ZqeEmptyTable(hZqeDb db, hZqeCur cur, const char* tableName,              // 247
                     const char* driverType);
// *result: 0 equal, 1 first greater, -1 first less, on fields (0 all) and the length
// of the last text field (0 all of it).
ZQEAPI ZqeCompareKeys(hZqeCur cur, const BYTE* key1, const BYTE* key2,           // 253
                      WORD fields, WORD len, SHORT* result);
// directKey 1: key is a key buffer (216), 0: a record buffer; rec receives the record.
ZQEAPI ZqeGetRecordForKey(hZqeCur cur, WORD directKey, WORD fields, WORD len,    // 254
                          const BYTE* key, BYTE* rec);
ZQEAPI ZqeIdle();                                                                // 294
// A table in the session's private directory, deleted when its cursor closes.
ZQEAPI ZqeCreateTempTable(hZqeDb db, const ZqeCreateBlock* block, hZqeCur* cur); // 295
ZQEAPI ZqeBeginBatch(hZqeCur cur);                                               // 850
ZQEAPI ZqeEndBatch(hZqeCur cur);                                                 // 851
ZQEAPI ZqeGetLdName(hZqeDb db, const char* alias, char* name);                   // 871 (32 bytes)

// --- configuration, settings, language drivers, BCD ---
enum : WORD {
  ZQE_OBJNOTFOUND = 8712,      // no such configuration node, value or object
  ZQE_LDNOTFOUND = 8715,       // no language driver of that name or number
  ZQE_NOCONFIGFILE = 8452,     // the configuration file cannot be read
  ZQE_CFGCANNOTWRITE = 8453,   // the configuration file cannot be written
  ZQE_CFGMULTIFILE = 8454,     // another configuration file is already in use
  ZQE_OUTOFRANGE = 9985,       // a number does not fit (BCD precision)
  ZQE_NAMENOTUNIQUE = 10009,   // a configuration node of that name exists
  ZQE_INVALIDLANGDRV = 10043,  // not a language-driver handle
  ZQE_INVALIDCFGPARAM = 12550, // a configuration value or path that is not valid
  ZQE_NOTSUPPORTED = 12289,    // a property the object does not have
  ZQE_BUFTOOSMALL = 11888,     // the buffer is too small; the length tells the size
};

typedef DWORD hZqeLd;   // a language driver: a value of the engine's table of drivers
typedef DWORD hZqeCfg;  // 0: the active configuration; else an opened configuration file
typedef DWORD hZqeObj;  // an engine object (system, session, database, cursor, statement)

enum : WORD { ZQE_LD_OEM = 1, ZQE_LD_ANSI = 2 };          // language-driver kinds
enum : WORD { ZQE_ORDER_CODE = 0, ZQE_ORDER_INTL = 1 };   // sort orders
enum : WORD { ZQE_OBJ_SYSTEM = 2, ZQE_OBJ_SESSION = 7 };  // object kinds (operation 1073)
enum : WORD { ZQE_CFGMODE_PERSISTENT = 2, ZQE_CFGMODE_SESSION = 4, ZQE_CFGMODE_ALL = 6 };
enum : DWORD {
  ZQE_PROP_NETDIR = 0x00020002,      // text: network control directory
  ZQE_PROP_CFGMODE = 0x0002000C,     // 16-bit: the aliases configuration operations act on
  ZQE_PROP_SESSIONWORD = 0xFF070002, // 32-bit session setting kept for the caller
};
enum : WORD { ZQE_CFG_READ = 0, ZQE_CFG_WRITE = 1 };      // configuration file modes (1064)

#pragma pack(push, 1)

// A language driver's description (operations 798, 815), 112 bytes.
struct ZqeLangDriverDesc {
  WORD number;            // 0
  char name[32];          // 2
  char description[52];   // 34
  WORD kind;              // 86 ZQE_LD_OEM, ZQE_LD_ANSI
  WORD codePage;          // 88
  WORD partnerCodePage;   // 90 the code page of the other kind that belongs with it
  WORD collation;         // 92 ZQE_ORDER_CODE, ZQE_ORDER_INTL
  WORD caseSensitive;     // 94 the order tells case apart
  WORD dosTables;         // 96 usable for DOS (dBASE) tables
  DWORD locale;           // 98
  BYTE reserved[10];
};
static_assert(sizeof(ZqeLangDriverDesc) == 112);
static_assert(offsetof(ZqeLangDriverDesc, name) == 2 && offsetof(ZqeLangDriverDesc, kind) == 86);
static_assert(offsetof(ZqeLangDriverDesc, codePage) == 88 && offsetof(ZqeLangDriverDesc, partnerCodePage) == 90);
static_assert(offsetof(ZqeLangDriverDesc, collation) == 92 && offsetof(ZqeLangDriverDesc, locale) == 98);

// The system configuration (operation 121), 346 bytes; texts in the OEM code page.
struct ZqeSysConfig {
  WORD localShare;        // 0 "LOCAL SHARE" is TRUE
  WORD netShare;          // 2 network locking in use
  WORD minBufSize;        // 4 kilobytes
  WORD maxBufSize;        // 6 kilobytes
  WORD langDriverCount;   // 8
  char userName[31];      // 10
  char netType[12];       // 41
  char configFile[261];   // 53 the configuration file in use
  char langDriver[32];    // 314 the system language driver
};
static_assert(sizeof(ZqeSysConfig) == 346);
static_assert(offsetof(ZqeSysConfig, configFile) == 53 && offsetof(ZqeSysConfig, langDriver) == 314);

// A packed decimal number: precision (digits), sign bit 0x80 and places in the low six
// bits, then the digits two to a byte, high nibble first; the last 'places' digits are
// the fraction.
struct ZqeBcd {
  BYTE precision;         // 1 to 64
  BYTE signPlaces;        // 0x80 negative, 0x40 special (blank), 0x3F places
  BYTE fraction[32];      // 64 nibbles
};
static_assert(sizeof(ZqeBcd) == 34 && offsetof(ZqeBcd, fraction) == 2);

// Format settings of a session (operations 500-505).
struct ZqeDateFormat {
  char separator[4];      // 0 up to three characters, OEM
  BYTE order;             // 4 0 month-day-year, 1 day-month-year, 2 year-month-day
  BYTE fourDigitYear;     // 5
  BYTE yearBiased;        // 6 two-digit years are in the 1900s
  BYTE monthLeadingZero;  // 7
  BYTE dayLeadingZero;    // 8
};
static_assert(sizeof(ZqeDateFormat) == 9 && offsetof(ZqeDateFormat, order) == 4);
struct ZqeTimeFormat {
  char separator;         // 0 OEM
  BYTE twelveHour;        // 1
  char amText[6];         // 2 up to five characters
  char pmText[6];         // 8
  BYTE seconds;           // 14 show seconds
  BYTE milliSeconds;      // 15 show milliseconds
};
static_assert(sizeof(ZqeTimeFormat) == 16 && offsetof(ZqeTimeFormat, pmText) == 8);
struct ZqeNumberFormat {
  char decimalSeparator;  // 0 OEM
  char thousandSeparator; // 1 OEM, 0 for none
  BYTE decimals;          // 2
  BYTE leadingZero;       // 3
};
static_assert(sizeof(ZqeNumberFormat) == 4);

#pragma pack(pop)

#define ZQEAPI_T(type) extern "C" __attribute__((visibility("default"))) type WINAPI

// System configuration and properties.
ZQEAPI ZqeGetSysConfig(ZqeSysConfig* config);                                    // 121
ZQEAPI ZqeGetProp(hZqeObj obj, DWORD prop, void* buffer, WORD size, WORD* length); // 1071
// The value is pointer-sized: text properties take the address of the text.
ZQEAPI ZqeSetProp(hZqeObj obj, DWORD prop, ULONG_PTR value);                     // 1072
ZQEAPI ZqeGetObjFromKind(hZqeObj from, WORD kind, hZqeObj* obj);                 // 1073

// Configuration: paths are names joined by '\' ("DRIVERS\VANDREL\INIT"). A node holds
// child nodes and at most 40 values of at most 127 characters; values are read and
// written as 62-byte descriptors (name at 2, offset 42, length 44) and a value block.
ZQEAPI ZqeSaveConfigFile(hZqeCfg cfg, const char* fileName, WORD overwrite);     // 400
ZQEAPI ZqeCfgBuildPath(hZqeCfg cfg, const char* name1, const char* name2,        // 401 (261 bytes)
                       const char* name3, char* path);
ZQEAPI ZqeCfgPosition(hZqeCfg cfg, const char* path);                            // 402
ZQEAPI ZqeCfgNextChild(hZqeCfg cfg, char* name);                                 // 403 (32 bytes)
ZQEAPI ZqeCfgGetValues(hZqeCfg cfg, const char* path, WORD* count,               // 404
                       ZqeFieldDesc* descs, BYTE* values);
ZQEAPI ZqeCfgAddNode(hZqeCfg cfg, const char* path, WORD count,                  // 405
                     const ZqeFieldDesc* descs, const BYTE* values);
ZQEAPI ZqeCfgModifyNode(hZqeCfg cfg, const char* path, WORD count,               // 406
                        const ZqeFieldDesc* descs, const BYTE* values);
ZQEAPI ZqeCfgDropNode(hZqeCfg cfg, const char* path);                            // 407
ZQEAPI ZqeOpenConfigFile(const char* fileName, WORD mode, hZqeCfg* cfg);         // 1064
ZQEAPI ZqeCloseConfigFile(hZqeCfg* cfg, WORD save);                              // 1065

// Format settings of the current session.
ZQEAPI ZqeGetDateFormat(ZqeDateFormat* format);                                  // 500
ZQEAPI ZqeSetDateFormat(const ZqeDateFormat* format);                            // 501
ZQEAPI ZqeGetTimeFormat(ZqeTimeFormat* format);                                  // 502
ZQEAPI ZqeSetTimeFormat(const ZqeTimeFormat* format);                            // 503
ZQEAPI ZqeGetNumberFormat(ZqeNumberFormat* format);                              // 504
ZQEAPI ZqeSetNumberFormat(const ZqeNumberFormat* format);                        // 505

// Language drivers. Comparisons answer negative, 0 or positive; texts are in the
// driver's code page and end at their zero byte.
ZQEAPI ZqeGetDefaultLangDriver(hZqeLd* ld);                                      // 785
ZQEAPI ZqeOpenLangDriver(const char* name, hZqeLd* ld);                          // 789 name or description
ZQEAPI_T(SHORT) ZqeLdStrnCmp(hZqeLd ld, const char* a, const char* b, WORD n);   // 790
ZQEAPI_T(SHORT) ZqeLdStrCmp(hZqeLd ld, const char* a, const char* b);            // 791
ZQEAPI ZqeLdStrLwr(hZqeLd ld, char* text);                                       // 792
ZQEAPI ZqeLdStrnLwr(hZqeLd ld, char* text, WORD n);                              // 793
ZQEAPI_T(SHORT) ZqeLdStrCmpi(hZqeLd ld, const char* a, const char* b);           // 794
ZQEAPI_T(SHORT) ZqeLdStrnCmpi(hZqeLd ld, const char* a, const char* b, WORD n);  // 795
ZQEAPI ZqeLdStrUpr(hZqeLd ld, char* text);                                       // 796
ZQEAPI ZqeLdStrnUpr(hZqeLd ld, char* text, WORD n);                              // 797
ZQEAPI ZqeGetLangDriverDesc(hZqeLd ld, ZqeLangDriverDesc* desc);                 // 798
// dest may be src; *lost (may be null) is 1 when characters had no equivalent.
ZQEAPI ZqeAnsiToNative(hZqeLd ld, char* dest, const char* src, DWORD length, WORD* lost);  // 802
ZQEAPI ZqeNativeToAnsi(hZqeLd ld, char* dest, const char* src, DWORD length, WORD* lost);  // 803
ZQEAPI ZqeCloseLangDriver(hZqeLd* ld);                                           // 808
ZQEAPI_T(WORD) ZqeLdIsAlpha(hZqeLd ld, BYTE c);                                  // 809
ZQEAPI_T(WORD) ZqeLdIsDigit(hZqeLd ld, BYTE c);                                  // 810
ZQEAPI_T(BYTE) ZqeLdCharUpper(hZqeLd ld, BYTE c);                                // 811
ZQEAPI_T(BYTE) ZqeLdCharLower(hZqeLd ld, BYTE c);                                // 812
ZQEAPI ZqeOpenLangDriverList(DWORD* list);                                       // 814
ZQEAPI ZqeNextLangDriver(DWORD list, ZqeLangDriverDesc* desc);                   // 815 8706 at the end
ZQEAPI ZqeCloseLangDriverList(DWORD* list);                                      // 818
ZQEAPI ZqeOpenLangDriverByNumber(WORD number, hZqeLd* ld);                       // 991
ZQEAPI_T(SHORT) ZqeLdSortCmp(hZqeLd ld, const char* a, const char* b, WORD n);   // 994
ZQEAPI_T(SHORT) ZqeLdSortCmpi(hZqeLd ld, const char* a, const char* b, WORD n);  // 999

// BCD.
ZQEAPI ZqeBcdToFloat(const ZqeBcd* bcd, double* value);                          // 1077
ZQEAPI ZqeFloatToBcd(const double* value, WORD precision, WORD places, ZqeBcd* bcd);  // 1078
// --- end ---

// --- filters and transactions ---
enum : WORD {
  ZQE_NOSUCHFILTER = 10050,      // no filter of that handle on the cursor
  ZQE_INVALIDFILTER = 10051,     // a filter expression block that is not valid
  ZQE_ACTIVETRAN = 10256,        // a transaction is running already
  ZQE_NOTRANSACTION = 10257,     // no transaction of that handle
};
typedef DWORD hZqeFilter;
typedef DWORD hZqeXact;
// A filter function: called with the client value (pointer-sized) and the record buffer
// of a candidate record; nonzero lets the record pass.
typedef WORD(WINAPI* ZqeFilterFn)(ULONG_PTR client, BYTE* rec);
enum : WORD { ZQE_XIL_DIRTYREAD = 0, ZQE_XIL_READCOMMITTED = 1, ZQE_XIL_REPEATABLEREAD = 2 };
enum : WORD { ZQE_XEND_COMMIT = 0, ZQE_XEND_ROLLBACK = 2 };
enum : DWORD { ZQE_XSTATE_INACTIVE = 0, ZQE_XSTATE_ACTIVE = 1 };
// Properties of cursors and databases (operations 1071, 1072).
enum : DWORD {
  ZQE_PROP_CURTABLENAME = 0x00050004,  // text, 261: the table's full name (a DOS path)
  ZQE_PROP_CURXLTMODE = 0x00050005,    // 16-bit: translation mode (byte 331 of the properties)
  ZQE_PROP_CURSOFTDEL = 0x00050009,    // 16-bit: deleted records shown (native tables keep none)
  ZQE_PROP_CURUSERWORD = 0x04050002,   // 32-bit: a value kept for the caller
  ZQE_PROP_DBTYPE = 0x00040002,        // text, 32: the database's driver type
};

#pragma pack(push, 1)
// Transaction information (operation 862): four 32-bit words.
struct ZqeXactInfo {
  DWORD state;            // 0 ZQE_XSTATE_...
  DWORD isolation;        // 4 the level it was begun with
  DWORD tables;           // 8 table files taking part
  DWORD reserved;         // 12
};
static_assert(sizeof(ZqeXactInfo) == 16 && offsetof(ZqeXactInfo, tables) == 8);
// Record properties filled by the moves (16-19) when asked for: the record's sequence
// number (the n of operation 222 in the cursor's order, range and filters) and its
// physical number (the n of operation 239), then its status; all 0 without a record.
struct ZqeRecProps {
  DWORD seqNum;           // 0
  DWORD phyRecNum;        // 4
  WORD recStatus;         // 8 0 unchanged since it was stored
  WORD deleted;           // 10 1 a deleted record shown by the cursor
  DWORD reserved;         // 12
};
static_assert(sizeof(ZqeRecProps) == 16 && offsetof(ZqeRecProps, phyRecNum) == 4);
static_assert(offsetof(ZqeRecProps, recStatus) == 8 && offsetof(ZqeRecProps, deleted) == 10);
#pragma pack(pop)

// A filter: an expression block (the first word the version, the second its total size;
// null when only the function decides) and/or a function; priority orders the functions.
ZQEAPI ZqeAddFilter(hZqeCur cur, ULONG_PTR client, WORD priority, WORD canAbort, // 840
                    const BYTE* expr, ZqeFilterFn fn, hZqeFilter* filter);
ZQEAPI ZqeDropFilter(hZqeCur cur, hZqeFilter filter);                            // 841 0: all
ZQEAPI ZqeActivateFilter(hZqeCur cur, hZqeFilter filter);                        // 842 0: all
ZQEAPI ZqeDeactivateFilter(hZqeCur cur, hZqeFilter filter);                      // 0: all
ZQEAPI ZqeBeginTran(hZqeDb db, WORD isolation, hZqeXact* xact);                  // 860
ZQEAPI ZqeEndTran(hZqeDb db, hZqeXact xact, WORD mode);                          // 861
ZQEAPI ZqeGetTranInfo(hZqeDb db, hZqeXact xact, ZqeXactInfo* info);              // 862
// --- end ---

// --- locks, users, refresh ---
enum : WORD {
  ZQE_UNLOCKFAILED = 10242,    // the lock to release is not held
  ZQE_NOTLOCKED = 10248,       // the table or record is not locked
};
// Table-lock kinds (60, 61, 56); record-lock modes of the record reads (18).
enum : WORD { ZQE_TLOCK_WRITE = 1, ZQE_TLOCK_READ = 2, ZQE_TLOCK_EXCLUSIVE = 3 };
enum : WORD { ZQE_RLOCK_NONE = 0, ZQE_RLOCK_WRITE = 1, ZQE_RLOCK_PROBE = 2 };
// Lock types of the lock list (77).
enum : WORD {
  ZQE_LT_RECORD = 0,
  ZQE_LT_OPEN = 4,
  ZQE_LT_READ = 5,
  ZQE_LT_WRITE = 6,
  ZQE_LT_EXCLUSIVE = 7,
};

#pragma pack(push, 1)
// A record of the network-user list (operation 76); texts in the OEM code page.
struct ZqeUserRec {
  char userName[15];       // 0
  WORD netSession;         // 15
  WORD productClass;       // 17
  char serial[23];         // 19
};
static_assert(sizeof(ZqeUserRec) == 42 && offsetof(ZqeUserRec, netSession) == 15);
static_assert(offsetof(ZqeUserRec, productClass) == 17 && offsetof(ZqeUserRec, serial) == 19);
// A record of the lock list (operation 77).
struct ZqeLockRec {
  WORD lockType;           // 0 ZQE_LT_...
  char userName[15];       // 2
  WORD netSession;         // 17
  WORD session;            // 19
  DWORD recNum;            // 21 the record's row number for a record lock
};
static_assert(sizeof(ZqeLockRec) == 25 && offsetof(ZqeLockRec, netSession) == 17);
static_assert(offsetof(ZqeLockRec, session) == 19 && offsetof(ZqeLockRec, recNum) == 21);
#pragma pack(pop)

// kind 0 counts the cursor's record locks; 1-3 the session's table locks of that kind,
// and one more when another user holds one.
ZQEAPI ZqeGetLockCount(hZqeCur cur, WORD kind, WORD* count);                     // 56
ZQEAPI ZqeAcquireTableLock(hZqeCur cur, WORD kind);                              // 60
// all nonzero releases every table lock the cursor holds, else one of the kind.
ZQEAPI ZqeReleaseTableLock(hZqeCur cur, WORD all, WORD kind);                    // 61
// all nonzero releases every record lock of the cursor, else the current record's.
ZQEAPI ZqeReleaseRecordLock(hZqeCur cur, WORD all);                              // 62
// An exclusive lock on a table by name, held by the session (the table need not be open).
ZQEAPI ZqeAcquireNameLock(hZqeDb db, const char* tableName, const char* driverType);  // 63
ZQEAPI ZqeReleaseNameLock(hZqeDb db, const char* tableName, const char* driverType);  // 64
ZQEAPI ZqeOpenUserList(hZqeCur* list);                                           // 76 ZqeUserRec
// allUsers 0 lists the cursor's session's locks only.
ZQEAPI ZqeOpenLockList(hZqeCur cur, WORD allUsers, WORD allKinds, hZqeCur* list);  // 77 ZqeLockRec
ZQEAPI ZqeSetRefreshRange(hZqeCur cur, WORD before, WORD after);                 // 330
// Saves the cursor's position for a read batch; 332 returns to it.
ZQEAPI ZqeBeginReadBatch(hZqeCur cur, WORD mode, BYTE* rec);                     // 331
ZQEAPI ZqeEndReadBatch(hZqeCur cur);                                             // 332
// The current session's cursors let go of what they read, so their next moves see what
// other users wrote; cursors whose table changed get their records-changed callback.
ZQEAPI ZqeRefreshCursors();                                                      // 336
// --- end ---

// --- table maintenance ---
enum : WORD {
  ZQE_INVALIDRESTRUCTOP = 10012,   // a restructure operation code that is not valid
  ZQE_INCOMPATIBLERECS = 10045,    // source and destination records do not correspond
  ZQE_OBJMODIFIED = 12803,         // done, but values that did not convert were made blank
  ZQE_FIELDMULTILINKED = 9750,     // the field takes part in a referential-integrity rule
};
// Operation codes of the create block's arrays in a restructure.
enum : DWORD {
  ZQE_CR_NOOP = 0, ZQE_CR_ADD = 1, ZQE_CR_COPY = 2, ZQE_CR_MODIFY = 3, ZQE_CR_DROP = 4, ZQE_CR_REDO = 5,
};
// Batch-move modes (845).
enum : WORD {
  ZQE_BAT_APPEND = 0, ZQE_BAT_UPDATE = 1, ZQE_BAT_APPENDUPDATE = 2, ZQE_BAT_SUBTRACT = 3, ZQE_BAT_COPY = 4,
};
#pragma pack(push, 1)
// A table named for a batch move: its database (0: the operation's), name and type.
struct ZqeBatTblDesc {
  DWORD db;                // 0
  char tableName[261];     // 4
  char tableType[32];      // 265
  char alias[32];          // 297
  char password[32];       // 329
};
static_assert(sizeof(ZqeBatTblDesc) == 361 && offsetof(ZqeBatTblDesc, tableType) == 265);
#pragma pack(pop)

// Rebuilds a table to the create block (one block; fields by their old numbers, 0 for new
// ones) keeping its records: into saveAs when given, else over the table itself.
ZQEAPI ZqeDoRestructure(hZqeDb db, WORD count, const ZqeCreateBlock* block,      // 240
                        const char* saveAs, const char* keyViolName, const char* problemsName,
                        WORD analyzeOnly);
ZQEAPI ZqePackTable(hZqeDb db, hZqeCur cur, const char* tableName,               // 246
                    const char* driverType, WORD regenIndexes);
ZQEAPI ZqeRegenIndex(hZqeDb db, hZqeCur cur, const char* tableName,              // 248
                     const char* driverType, const char* indexName, const char* tagName, WORD indexId);
ZQEAPI ZqeRegenIndexes(hZqeCur cur);                                              // 249
// Records of the source (the cursor's visible records from its position when given, else
// the named table) into the destination in the mode; the counters may be null.
ZQEAPI ZqeBatchMove(const ZqeBatTblDesc* src, hZqeCur srcCur,                    // 845
                    const ZqeBatTblDesc* dst, hZqeCur dstCur, WORD mode, WORD fieldCount,
                    const WORD* srcFieldMap, const char* indexName, const char* tagName,
                    WORD indexId, const char* keyViolName, const char* problemsName,
                    const char* changedName, DWORD* problemCount, DWORD* keyViolCount,
                    DWORD* changedCount, WORD abortOnFirstProblem, WORD abortOnLostProblem,
                    DWORD* recsToMove, WORD transliterate);
// Sorts a table (or a cursor's visible records) on fields into sortedName, or in place
// when none is given; *recsSorted (may be null) receives the count.
ZQEAPI ZqeSortTable(hZqeDb db, const char* tableName, const char* driverType,    // 865
                    hZqeCur srcCur, const char* sortedName, WORD sortFields,
                    const WORD* fieldNums, const WORD* descending, const WORD* caseInsensitive,
                    WORD removeDups, DWORD* recsSorted);
// --- end ---

// --- validity checks, referential integrity, security ---
enum : WORD {
  ZQE_MINVALERR = 9730,          // the value is below the field's minimum
  ZQE_MAXVALERR = 9731,          // the value is above the field's maximum
  ZQE_FOREIGNKEYERR = 9733,      // no master record for the detail record
  ZQE_DETAILRECORDSEXIST = 9734, // the master record has detail records
  ZQE_NOTINLOOKUP = 9736,        // the value is not in the lookup table
  ZQE_NOFIELDRIGHTS = 10497,
  ZQE_NOTABLERIGHTS = 10498,     // a password is needed
  ZQE_NOFAMILYRIGHTS = 10499,
  ZQE_TABLEENCRYPTED = 10503,    // the table's description is not shown without a password
  ZQE_READONLYFLD = 10502,       // the password reads the field only
  ZQE_INVALIDVALCHK = 10006,     // a validity check that is not valid (or exists already)
  ZQE_INVALIDREFINT = 10007,     // a referential-integrity rule that is not valid
  ZQE_VALIDATEDATA = 12804,      // restructure question: check the records against new checks?
  ZQE_INVALIDPASSWORD = 10015,
};
// Kinds of a check's minimum, maximum and default.
enum : WORD { ZQE_VCHK_NONE = 0, ZQE_VCHK_VALUE = 1, ZQE_VCHK_TODAY = 2, ZQE_VCHK_NOW = 3, ZQE_VCHK_TIMESTAMP = 4 };

#pragma pack(push, 1)
// A validity check of one field (1219 bytes); values in the record's form of the field.
struct ZqeValCheckDesc {
  WORD fieldNum;          // 0 1-based
  WORD required;          // 2
  WORD hasMin;            // 4 ZQE_VCHK_...
  WORD hasMax;            // 6
  WORD hasDefault;        // 8
  BYTE minValue[256];     // 10
  BYTE maxValue[256];     // 266
  BYTE defaultValue[256]; // 522
  char picture[176];      // 778
  DWORD lookupType;       // 954 0 none
  char lookupTable[261];  // 958
};
static_assert(sizeof(ZqeValCheckDesc) == 1219);
static_assert(offsetof(ZqeValCheckDesc, minValue) == 10 && offsetof(ZqeValCheckDesc, picture) == 778);
static_assert(offsetof(ZqeValCheckDesc, lookupType) == 954 && offsetof(ZqeValCheckDesc, lookupTable) == 958);
// A referential-integrity rule (373 bytes).
struct ZqeRefIntDesc {
  WORD number;            // 0
  char name[32];          // 2
  DWORD kind;             // 34 1: this table is the detail, 0: the master
  char otherTable[261];   // 38
  DWORD modifyRule;       // 299 0 restrict, 1 cascade
  DWORD deleteRule;       // 303 0 restrict, 1 cascade
  WORD fieldCount;        // 307
  WORD thisFields[16];    // 309 1-based
  WORD otherFields[16];   // 341
};
static_assert(sizeof(ZqeRefIntDesc) == 373);
static_assert(offsetof(ZqeRefIntDesc, kind) == 34 && offsetof(ZqeRefIntDesc, modifyRule) == 299);
static_assert(offsetof(ZqeRefIntDesc, fieldCount) == 307 && offsetof(ZqeRefIntDesc, otherFields) == 341);
// An auxiliary password and its rights (1064 bytes).
struct ZqeSecDesc {
  WORD number;            // 0
  DWORD tableRights;      // 2 1 read, 3 modify, 7 insert, 15 insert and delete, 31 all
  WORD familyRights;      // 6 1 forms, 2 reports, 4 validity checks, 8 settings
  char password[32];      // 8
  DWORD fieldRights[256]; // 40 entry n-1 for field n
};
static_assert(sizeof(ZqeSecDesc) == 1064 && offsetof(ZqeSecDesc, password) == 8);
static_assert(offsetof(ZqeSecDesc, fieldRights) == 40);
#pragma pack(pop)

// Lists of a table's checks, rules and passwords (ZqeValCheckDesc, ZqeRefIntDesc, ZqeSecDesc
// records; the list of passwords shows no password).
ZQEAPI ZqeOpenVchkList(hZqeDb db, const char* tableName, const char* driverType, hZqeCur* list);   // 38
ZQEAPI ZqeOpenRintList(hZqeDb db, const char* tableName, const char* driverType, hZqeCur* list);   // 39
ZQEAPI ZqeOpenSecurityList(hZqeDb db, const char* tableName, const char* driverType, hZqeCur* list);  // 46
// The passwords of the current session open protected tables.
ZQEAPI ZqeAddPassword(const char* password);                                    // 74
ZQEAPI ZqeDropPassword(const char* password);                                   // 75 null: all
// The number-th (1-based) validity check of the cursor's table.
ZQEAPI ZqeGetVchkDesc(hZqeCur cur, WORD number, ZqeValCheckDesc* desc);         // 1097
// --- end ---

// --- families, undelete, translation of field descriptors ---
enum : WORD {
  ZQE_FMLMEMBERNOTFOUND = 8713,  // the file is no member of the table's family
  ZQE_INVALIDFIELDXFORM = 10002, // the field type has no counterpart in the other driver
  ZQE_UNKNOWNDRIVER = 10013,     // no driver of that type
};
// Kinds of family members.
enum : DWORD {
  ZQE_FML_UNKNOWN = 0, ZQE_FML_TABLE = 1, ZQE_FML_INDEX = 2, ZQE_FML_FORM = 3, ZQE_FML_REPORT = 4,
  ZQE_FML_VALCHECK = 5, ZQE_FML_SECINDEX = 6, ZQE_FML_SECINDEX2 = 7, ZQE_FML_BLOBFILE = 8,
};
#pragma pack(push, 1)
// A member of a table's family (operations 40, 41, 42); texts in the OEM code page.
struct ZqeFamilyRec {
  char name[32];           // 0
  WORD id;                 // 32
  DWORD kind;              // 34 ZQE_FML_...
  char fileName[261];      // 38 the file's name, without its folder in the list
};
static_assert(sizeof(ZqeFamilyRec) == 299 && offsetof(ZqeFamilyRec, id) == 32);
static_assert(offsetof(ZqeFamilyRec, kind) == 34 && offsetof(ZqeFamilyRec, fileName) == 38);
#pragma pack(pop)
// The files of a table: the table file, the members entered with 41, and the companions
// the engine and the views keep beside it (lock file, view settings).
ZQEAPI ZqeOpenFamilyList(hZqeDb db, const char* tableName, const char* driverType,   // 40
                         hZqeCur* list);
// Enters a file beside the table into its family, or takes it out. tableName names the
// table, and member gives the file; or tableName names the table's view-settings file
// (".TV", ".TVF"), which is then the member, and member is only an output word that
// receives the member's id.
ZQEAPI ZqeAddFamilyMember(hZqeDb db, const char* tableName, const char* driverType,  // 41
                          ZqeFamilyRec* member);
ZQEAPI ZqeDropFamilyMember(hZqeDb db, const char* tableName, const char* driverType, // 42
                           ZqeFamilyRec* member);
ZQEAPI ZqeUndeleteRecord(hZqeCur cur);                                              // 830
// Field descriptors of the source driver ("" or null: the engine's logical types) into
// those of the target driver (none: logical types). A type without an exact counterpart
// answers ZQE_INVALIDFIELDXFORM, unless creatableOnly asks for the nearest type that a
// table of the target driver can be created with.
ZQEAPI ZqeTranslateRecordStructure(const char* srcDriver, WORD count,                // 1089
                                   const ZqeFieldDesc* src, const char* dstDriver,
                                   const char* langDriver, ZqeFieldDesc* dst,
                                   WORD creatableOnly);
// --- end ---

// --- statements: SQL and query by example ---
typedef DWORD hZqeStmt;
enum : WORD { ZQE_LANG_QBE = 1, ZQE_LANG_SQL = 2 };  // statement languages (137, 911)
enum : WORD {
  ZQE_QRYSYNTAX = 11816,        // the query text cannot be read (a syntax error)
  ZQE_QRYFIELDNOTFOUND = 11817, // the query names a field its table does not have
  ZQE_QRYTYPEMISMATCH = 11818,  // a value that does not suit the field's type
  ZQE_QRYEXAMPLE = 11819,       // an example element that nothing defines
  ZQE_QRYMULTISTMT = 11820,     // text after the first statement
  ZQE_QRYUNRELATED = 11821,     // rows that ask for different answers
  ZQE_QRYEMPTY = 11822,         // a query that asks for nothing
  ZQE_QRYNOTPREPARED = 11823,   // the statement has no query yet
};
// Statement properties of 929 and 932.
enum : WORD {
  ZQE_QPROP_BLANKASZERO = 1, ZQE_QPROP_DATEFMT = 2, ZQE_QPROP_NUMFMT = 3, ZQE_QPROP_AUXTABLES = 4,
  ZQE_QPROP_OPTION5 = 5, ZQE_QPROP_ANSWERKIND = 8, ZQE_QPROP_TEXT = 80,
};
// Statement properties of 1071 and 1072 (the SQL statements' answer).
enum : DWORD {
  ZQE_SPROP_LANGDRIVER = 0x60004,   // 32 bytes: the answer's language driver
  ZQE_SPROP_BLANKASZERO = 0x60023,
  ZQE_SPROP_ANSWERNAME = 0x60030,   // text
  ZQE_SPROP_FIELDDESCS = 0x60032,   // the answer's field descriptors
  ZQE_SPROP_CURPROPS = 0x60033,     // the answer's cursor properties
  ZQE_SPROP_ANSWERTYPE = 0x60035,   // 2: a table
  ZQE_SPROP_ORDERFIELDS = 0x6009A,  // the answer's field order, 16-bit numbers ended by 0
};
// SQL (137, 131, 132, 136): a statement of a database, its one statement's text, and its
// execution; an answer goes to the answer table (0x60030, ":PRIV:ANSWER.DB" by default)
// and, when cur is given, a cursor opened on it.
ZQEAPI ZqeSqlAllocStmt(hZqeDb db, WORD language, hZqeStmt* stmt);                 // 137
ZQEAPI ZqeSqlPrepare(hZqeStmt stmt, const char* text);                            // 131
ZQEAPI ZqeSqlExecute(hZqeStmt stmt, hZqeCur* cur);                                // 132
ZQEAPI ZqeSqlFreeStmt(hZqeStmt stmt);                                             // 136
// Query by example: a statement built cell by cell (902, 903, 904) or prepared from text
// (911, also SQL); tables, rows and cells read back (912, 913, 915), the text (916, 917),
// the answer's options (920, 921, 922), description (907, 908) and execution (928).
ZQEAPI ZqeQbeCreate(hZqeDb db, const char* name, WORD answerKind, hZqeStmt* stmt);  // 902
// field "#" is the row-operator column: its text the operator, check the row check.
ZQEAPI ZqeQbeSetCell(hZqeStmt stmt, const char* table, WORD, const char* field,     // 903
                     WORD row, WORD check, const char* text);
ZQEAPI ZqeQbeComplete(hZqeStmt stmt, WORD* state);                                  // 904
ZQEAPI ZqeQryFree(hZqeStmt* stmt);                                                  // 905
ZQEAPI ZqeQryAnswerProps(hZqeStmt stmt, WORD, ZqeCursorProps* props);               // 907
ZQEAPI ZqeQryAnswerDescs(hZqeStmt stmt, ZqeFieldDesc* descs);                       // 908
ZQEAPI ZqeQryPrepare(hZqeDb db, WORD language, const char* text, WORD restart,      // 911
                     hZqeStmt* stmt);
ZQEAPI ZqeQbeTableCount(hZqeStmt stmt, WORD* count);                                // 912
ZQEAPI ZqeQbeTableDesc(hZqeStmt stmt, WORD table, char* name, WORD,                 // 913
                       WORD* fieldCount, WORD* rowCount);
// field 0 is the row-operator column; text receives up to 300 characters.
ZQEAPI ZqeQbeGetCell(hZqeStmt stmt, WORD table, WORD row, WORD field, char* text,   // 915
                     WORD* check);
ZQEAPI ZqeQryTextLength(hZqeStmt stmt, WORD prop, WORD, WORD* length);              // 916
ZQEAPI ZqeQryText(hZqeStmt stmt, WORD prop, WORD, char* buffer, WORD length);       // 917
ZQEAPI ZqeQrySetAnswer(hZqeStmt stmt, const char* name, const char* type,           // 920
                       WORD orderCount, const WORD* order, WORD sortCount, const WORD* sort);
ZQEAPI ZqeQryGetAnswer(hZqeStmt stmt, char* name, char* type, WORD* fieldCount,     // 921
                       WORD* orderCount, WORD* order, WORD* sortCount, WORD* sort);
ZQEAPI ZqeQryNameAnswer(hZqeStmt stmt, const char* what, const char* name);         // 922
ZQEAPI ZqeQryExecute(hZqeStmt stmt, hZqeCur* cur);                                  // 928
ZQEAPI ZqeQrySetProp(hZqeStmt stmt, WORD prop, ULONG_PTR value);                    // 929
ZQEAPI ZqeQryGetProp(hZqeStmt stmt, WORD prop, DWORD* value);                       // 932
// --- end ---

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
