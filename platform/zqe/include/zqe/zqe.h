// The database engine's interface: every operation is a plain function that answers a
// 16-bit result code; zqeldr exposes them by ordinal (its table VrOrdinals_zqeldr). The
// operations are listed once, in zqe/operations.inc, and declared from there. Handles are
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
  ZQE_BOF = 8705,       // before the first record
  ZQE_EOF = 8706,       // after the last record
  ZQE_RECMOVED = 8707,  // 8707-8710: the record has moved
  ZQE_RECMOVED_LAST = 8710,
  ZQE_NOCURRREC = 8709,  // no current record
  ZQE_NOTFOUND = 8710,
  ZQE_INDEXNOTFOUND = 9997,
  ZQE_NOMEMORY = 9473,
  ZQE_OPENTABLELIMIT = 9483,  // more tables than one statement can read at once
  ZQE_OPENFAILED = 9988,      // the file could not be opened or created
  ZQE_NOTATABLE = 8962,       // the file is not a table, or it is damaged
  ZQE_FILEEXISTS = 13057,     // the table exists and overwriting was not asked for
  ZQE_NOSUCHTABLE = 10024,    // no such table
  ZQE_WRITEFAILED = 9218,     // the table file could not be written
  ZQE_INVALIDHNDL = 9990,     // a handle that is not open
  ZQE_INVALIDPARAM = 9986,
  ZQE_INVALIDFIELDNO = 9999,
  ZQE_NOTINITIALIZED = 10758,  // the engine was not started
  ZQE_ALREADYINIT = 10759,
  ZQE_OPENDBFIRST = 10044,    // open a database first
  ZQE_LOCKED = 10241,         // locked by another user
  ZQE_LOCKEDSESSION = 10247,  // locked in this session
  ZQE_DIRBUSY = 10246,        // the directory is another user's private directory
  ZQE_CHANGED = 10259,        // changed by another user since read
  ZQE_DELETED = 10260,        // deleted by another user since read
  ZQE_KEYVIOL = 9729,         // a record with this key exists
  ZQE_REQUIRED = 9732,        // a key field is blank
  ZQE_BADFIELDTYPE = 10000,   // a field type the engine does not know
  ZQE_READONLYFIELD = 10763,  // read-only table or field
  ZQE_INDEXNOTMAINT = 12034,
  ZQE_NOTBUILT = 12290,         // the operation is not built yet
  ZQE_BLOBNOTOPEN = 10755,      // the BLOB is not open
  ZQE_BLOBOPENED = 10754,       // the BLOB is open already
  ZQE_BLOBREADONLY = 10033,     // the BLOB was opened for reading
  ZQE_TABLEINUSE = 10243,       // the table is open
  ZQE_KEYOUTOFRANGE = 8710,     // the key lies outside the cursor's range
  ZQE_DIFFBOOKMARK = 10021,     // a bookmark of another table or order
  ZQE_INDEXEXISTS = 10027,      // an index of that name exists
  ZQE_INVALIDFILENAME = 10022,  // a table name that cannot be a file name
};

// ---- Field types (logical) and subtypes ----------------------------------------------
enum : WORD {
  ZQE_FLD_UNKNOWN = 0,
  ZQE_FLD_ALPHA = 1,  // zero-terminated text, size characters
  ZQE_FLD_DATE = 2,   // 32-bit day number
  ZQE_FLD_BLOB = 3,
  ZQE_FLD_LOGICAL = 4,  // 16-bit 0 / 1
  ZQE_FLD_SHORT = 5,    // 16-bit signed
  ZQE_FLD_LONG = 6,     // 32-bit signed
  ZQE_FLD_NUMBER = 7,   // 64-bit floating
  ZQE_FLD_BCD = 8,
  ZQE_FLD_BYTES = 9,       // fixed-size bytes
  ZQE_FLD_TIME = 10,       // 32-bit milliseconds since midnight
  ZQE_FLD_TIMESTAMP = 11,  // 64-bit floating, day * 86 400 000 + milliseconds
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
  WORD version;  // 451
  char workDir[261];
  char iniFile[261];
  char langDriver[32];
  char clientName[32];
};
static_assert(sizeof(ZqeStartRecord) == 588);

// A field descriptor (62 bytes).
struct ZqeFieldDesc {
  WORD fieldNum;  // 1-based
  char name[32];
  WORD type;          // 34
  WORD subType;       // 36
  SHORT units1;       // 38 size
  SHORT units2;       // 40 decimals
  WORD offset;        // 42 in the record buffer
  WORD length;        // 44 in the record buffer
  WORD nullOffset;    // 46 the field's blank byte in the record buffer
  BYTE reserved[14];  // 48 as given out: 32-bit validity-check flag, 52 32-bit field rights
};
static_assert(sizeof(ZqeFieldDesc) == 62);
static_assert(offsetof(ZqeFieldDesc, type) == 34 && offsetof(ZqeFieldDesc, subType) == 36);
static_assert(offsetof(ZqeFieldDesc, units1) == 38 && offsetof(ZqeFieldDesc, units2) == 40);
static_assert(offsetof(ZqeFieldDesc, offset) == 42 && offsetof(ZqeFieldDesc, length) == 44);

// An index descriptor (893 bytes).
struct ZqeIndexDesc {
  char name[261];
  WORD indexId;          // 261
  char tagName[32];      // 263
  char format[32];       // 295
  WORD primary;          // 327
  WORD unique;           // 329
  WORD descending;       // 331
  WORD maintained;       // 333
  WORD subset;           // 335
  WORD expIdx;           // 337
  WORD passThrough;      // 339
  WORD keyFieldCount;    // 341
  WORD keyLen;           // 343
  WORD engineWord;       // 345
  WORD keyExpType;       // 347 the type of a dBASE expression's key (text, number, date)
  WORD keyFields[16];    // 349
  char keyExp[221];      // 381
  char keyCond[221];     // 602
  WORD caseInsensitive;  // 823
  BYTE engineWords[4];   // 825
  WORD descFields[16];   // 829
  BYTE reserved[32];     // 861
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
  char tableType[32];  // 261
  char errTable[261];  // 293
  char userName[32];   // 554
  char password[32];   // 586
  WORD protect;        // 618
  WORD pack;           // 620
  WORD fieldCount;     // 622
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

// A numeric field over the records a cursor sees (operation 1500, the engine's own): the
// records, those of them whose field is not blank, and the sum, the sum of squares, the
// least and the greatest of those values (the last two 0 when there is none).
struct ZqeColumnSummary {
  DWORD records;
  DWORD values;
  double sum;
  double squares;
  double least;
  double greatest;
};

#pragma pack(push, 1)

// Cursor properties (operation 7).
struct ZqeCursorProps {
  char tableName[261];  // 0
  WORD fileNameSize;    // 261
  char tableType[32];   // 263
  WORD fields;          // 295
  WORD recSize;         // 297 logical record size
  WORD recBufSize;      // 299 record-buffer size
  WORD keySize;         // 301
  WORD indexes;         // 303
  WORD valChecks;       // 305
  WORD refIntChecks;    // 307
  WORD bookMarkSize;    // 309
  WORD bookMarkStable;  // 311
  DWORD openMode;       // 313 0 read/write, 1 read-only
  DWORD shareMode;      // 317 0 shared, 1 exclusive
  WORD indexed;         // 321
  SHORT seqNums;        // 323 1 sequence numbers, 0 record numbers, negative neither
  WORD softDeletes;     // 325
  WORD deletedOn;       // 327
  WORD refRange;        // 329
  WORD translateMode;   // 331 mirrors cursor property 0x50005
  WORD restrVersion;    // 333
  WORD blobSlots;       // 335
  WORD protect;         // 337
  DWORD rights;         // 339 table rights (low five bits: all)
  WORD famRights;       // 343
  WORD blobFields;      // 345
  WORD tableLevelHi;    // 347
  WORD fieldMapped;     // 349
  WORD tableLevel;      // 351
  char langDriver[32];  // 353
  WORD sqlFlags;        // 385
  WORD blockSize;       // 387
  WORD strictRefInt;    // 389
  WORD filters;         // 391
  WORD tempTable;       // 393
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
  char name[261];  // file name without folder
  char ext[32];    // 261
  char type[32];   // 293
  LONG date;       // 325 day number of the last change
  LONG time;       // 329 milliseconds
  DWORD size;      // 333 bytes
  WORD view;       // 337
  WORD synonym;    // 339
};
static_assert(sizeof(ZqeTableListRec) == 341 && offsetof(ZqeTableListRec, date) == 325);

// A record of the field-type list of a driver (operation 86).
struct ZqeFieldTypeRec {
  WORD id;         // 0
  char name[32];   // 2
  char text[32];   // 34
  WORD type;       // 66
  WORD subType;    // 68
  WORD maxUnits1;  // 70
  WORD maxUnits2;  // 72
  WORD size;       // 74 record-buffer bytes (0 when it depends on units1)
  WORD required;   // 76
  WORD defaults;   // 78
  WORD minMax;     // 80
  WORD refInt;     // 82
  WORD check;      // 84
  WORD keyable;    // 86
  WORD bookmarks;  // 88
};
static_assert(sizeof(ZqeFieldTypeRec) == 90 && offsetof(ZqeFieldTypeRec, type) == 66);

// A record of the table types of a driver (operation 84).
struct ZqeTableTypeRec {
  WORD id;            // 0
  char name[32];      // 2
  char text[32];      // 34
  char format[32];    // 66
  WORD readWrite;     // 98
  WORD create;        // 100
  WORD restructure;   // 102
  WORD valChecks;     // 104
  WORD security;      // 106
  WORD refIntegrity;  // 108
  WORD primaryKey;    // 110
  WORD indexing;      // 112
  WORD fieldTypes;    // 114 the number of its field types
  WORD maxRecSize;    // 116 bytes
  WORD maxFields;     // 118
};
static_assert(sizeof(ZqeTableTypeRec) == 120 && offsetof(ZqeTableTypeRec, fieldTypes) == 114);

// A record of the index types of a driver (operation 88).
struct ZqeIndexTypeRec {
  WORD id;                // 0
  char name[32];          // 2
  char text[32];          // 34
  char format[32];        // 66
  WORD composite;         // 98
  WORD primary;           // 100
  WORD unique;            // 102
  WORD keyDescending;     // 104 the whole key descending
  WORD fieldDescending;   // 106 descending by field
  WORD maintained;        // 108
  WORD subset;            // 110
  WORD keyExpression;     // 112
  WORD caseInsensitive;   // 114
};
static_assert(sizeof(ZqeIndexTypeRec) == 116 && offsetof(ZqeIndexTypeRec, caseInsensitive) == 114);

// A record of the configured databases (operation 82).
struct ZqeDbDesc {
  char name[32];
  char text[32];      // 32
  char phyName[261];  // 64
  char dbType[32];    // 325
};
static_assert(sizeof(ZqeDbDesc) == 357 && offsetof(ZqeDbDesc, dbType) == 325);

// A driver's description (operation 81); the login flag at 110.
struct ZqeDriverDesc {
  char type[32];
  char text[32];      // 32
  char dbType[32];    // 64
  WORD category;      // 96 0 files, 1 server
  WORD trueDb;        // 98 a database of its own, not a folder of tables
  WORD reserved;      // 100
  WORD multiUser;     // 102
  WORD readWrite;     // 104
  WORD transactions;  // 106
  WORD passThruSql;   // 108
  WORD login;         // 110
  WORD createDb;      // 112
  WORD deleteDb;      // 114
  WORD createTable;   // 116
  WORD deleteTable;   // 118
  WORD multiPasswords;  // 120
  BYTE reserved2[6];
};
static_assert(sizeof(ZqeDriverDesc) == 128 && offsetof(ZqeDriverDesc, login) == 110);

#pragma pack(pop)

// Callbacks (operation 206): called with the kind, the client value (pointer-sized, so it
// may carry an address) and the registered buffer; the answer is the kind's.
typedef DWORD(WINAPI* ZqeCallbackFn)(DWORD kind, ULONG_PTR client, void* data);
enum : WORD {
  ZQE_CB_INPUTREQUEST = 3,  // the session: the user chooses what the engine shall do
  ZQE_CB_RESTRUCTURE = 8,
  ZQE_CB_RECORDSCHANGED = 5,  // records of the cursor's table were written by another cursor or user
  ZQE_CB_STRUCTCHANGED = 18,  // the structure of the cursor's table changed
  ZQE_CB_DBLOGIN = 28,        // the session: open (or close) the database of an alias
  ZQE_CB_MEMOTEXT = 9,        // the session: where the plain text of a formatted memo lies
  ZQE_CB_BLOBCONVERT = 19,    // the session: converts BLOB values between field types
  // The session: the text of each SQL statement prepared on a database whose SQL trace options
  // (ZQE_DBPROP_SQLTRACE) are not 0; the record's text starts 6 bytes in. Answer 0 goes on.
  ZQE_CB_SQLTRACE = 27,
};
// A database's SQL trace options (32-bit; 0: no trace), of operations 1071 and 1072.
enum : DWORD { ZQE_DBPROP_SQLTRACE = 0x04040007 };
// Answers of the input request (kind 3) and of the database login (kind 28).
enum : DWORD { ZQE_IR_ABORT = 2, ZQE_IR_ANSWERED = 3, ZQE_LOGIN_DONE = 4 };
// Input requests: 1 a table that an operation needs was not found (choice 1 gives up with
// ZQE_NOSUCHTABLE, choice 2 looks for it again).
enum : DWORD { ZQE_IR_TABLENOTFOUND = 1 };
enum : WORD { ZQE_IR_CANCEL = 1, ZQE_IR_RETRY = 2 };
#pragma pack(push, 1)
// The record of an input request (kind 3).
struct ZqeInputRequest {
  DWORD request;      // 0
  WORD count;         // 4 choices, at most 4
  WORD selected;      // 6 1-based, in and out
  WORD remember;      // 8 in: the engine offers to remember the answer; out: the wish
  char message[128];  // 10
  struct {
    char keyword[32];
    char help[128];
  } choices[4];  // 138
};
static_assert(sizeof(ZqeInputRequest) == 778 && offsetof(ZqeInputRequest, choices) == 138);
// The record of a database login (kind 28): the alias, modes and password of the open
// asked for; the client sets opened and db. Called with db set, the client closes it.
struct ZqeLoginRecord {
  char alias[32];     // 0
  DWORD openMode;     // 32
  DWORD shareMode;    // 36
  char password[32];  // 40
  DWORD opened;       // 72
  DWORD db;           // 76
};
static_assert(sizeof(ZqeLoginRecord) == 80 && offsetof(ZqeLoginRecord, db) == 76);

// The records of kinds 9 and 19 hold 32-bit references where a pointer would be: only the
// client turns them into memory and functions, through the resolver it gives the engine
// (ZqeSetClientReferences): data answers the memory a reference names (null when it names
// nothing), call calls a function reference with a record and answers its result.
typedef BYTE*(WINAPI* ZqeRefDataFn)(DWORD reference);
typedef LONG(WINAPI* ZqeRefCallFn)(DWORD function, void* record);

// Formatted-memo text locator (kind 9), called with a sub-code (set up, restart, tear
// down). The engine gives the sizes of the two buffers; set up answers 1 and fills in the
// references of two window descriptors and of the header reader. Restart answers 6 and
// makes window A offset 0, length 8. The engine puts the bytes of the window into its
// buffer and calls the reader with the descriptor: 5 with the descriptor on the plain
// text (offset not 0), or with offset 0 to have the header read first; -1 when the bytes
// are no formatted-memo header.
enum : DWORD { ZQE_MEMO_SETUP = 10, ZQE_MEMO_RESTART = 11, ZQE_MEMO_TEARDOWN = 12 };
enum : LONG { ZQE_MEMO_WINDOW = 5, ZQE_MEMO_NOHEADER = -1 };
struct ZqeMemoWindow {
  DWORD offset;  // 0
  DWORD length;  // 4
  DWORD buffer;  // 8 reference of its buffer
};
static_assert(sizeof(ZqeMemoWindow) == 12);
struct ZqeMemoLocator {
  WORD version;   // 0 3
  WORD size;      // 2 24
  WORD sizeA;     // 4 set by the engine
  WORD sizeB;     // 6
  DWORD unused;   // 8
  DWORD windowA;  // 12 references of the window descriptors
  DWORD windowB;  // 16
  DWORD reader;   // 20 function reference of the header reader
};
static_assert(sizeof(ZqeMemoLocator) == 24 && offsetof(ZqeMemoLocator, reader) == 20);

// BLOB conversion (kind 19): request 1 chooses a conversion between two field types
// (answer 4: the converter is in the record; anything else: not converted by the client),
// 2 begins it (answer 1 with the data pointer on a work buffer of bufferSize bytes), 3 ends
// it. While converting, the engine calls the converter until it answers 2; each answer 1
// leaves in the record the operation the engine carries out before calling again.
// Field types: 0x100 + the id of the native field-type list (262 memo, 264 formatted memo).
enum : WORD { ZQE_BLOBTYPE_MEMO = 262, ZQE_BLOBTYPE_FMTMEMO = 264 };
enum : DWORD { ZQE_BCR_CHOOSE = 1, ZQE_BCR_BEGIN = 2, ZQE_BCR_END = 3 };
enum : DWORD { ZQE_BC_CONVERTER = 4, ZQE_BC_BEGUN = 1, ZQE_BC_CONTINUE = 1, ZQE_BC_DONE = 2 };
enum : DWORD {
  ZQE_BCOP_READ = 5,      // up to count bytes of the source at sourcePos to data; count = bytes read
  ZQE_BCOP_WRITE = 6,     // count bytes from data to the target at targetPos
  ZQE_BCOP_COPY = 7,      // count bytes unchanged from the source at sourcePos to the target at targetPos
  ZQE_BCOP_LENGTH = 8,    // sourcePos = the source's length
  ZQE_BCOP_GIVEUP = 10,   // the conversion failed: the target keeps what it held before
  ZQE_BCOP_TABLE = 11,    // the translation table at data (count 256), or count 0 for none
  ZQE_BCOP_SUBTYPE = 13,  // the target field's 16-bit subtype at data
};
struct ZqeBlobConvRequest {
  DWORD code;        // 0 request, then the operation asked for
  WORD sourceType;   // 4
  WORD targetType;   // 6
  WORD bufferSize;   // 8
  DWORD data;        // 10 reference of the data
  DWORD count;       // 14
  DWORD sourcePos;   // 18
  DWORD targetPos;   // 22
  DWORD state;       // 26 the converter's
  DWORD converter;   // 30 function reference, set when a conversion is chosen
  BYTE reserved[4];  // 34
};
static_assert(sizeof(ZqeBlobConvRequest) == 38 && offsetof(ZqeBlobConvRequest, converter) == 30);
#pragma pack(pop)

// ---- Operations: their records and codes here, the functions at the end -------------------
#define ZQEAPI extern "C" __attribute__((visibility("default"))) ZqeResult WINAPI
// Internal declarations of the engine that its own tests call: exported for them, not for users.
#define ZQETESTAPI __attribute__((visibility("default")))

// Settings of the test programs (every test program that links the engine makes the first;
// no shipped program calls either). New password hashes take the least work, so that the many
// protected tables of the tests stay quick (the hashes are then weak): 1 on, 0 the standard
// work; answers the setting before. A dBASE table's replacement stops between two of its
// steps: at step (1 to 6) the process is killed ('k') or the step fails ('f'); 0 for none.
ZQETESTAPI int ZqeTestSetLeastHashWork(int on);
ZQETESTAPI void ZqeTestSetReplacementStop(char action, int step);

// Optional parameters of a driver type (90: its defaults, DRIVERS\<type>\DB OPEN) or of a
// configured database (91: DATABASES\<alias>\DB OPEN; a name that is no alias but a driver
// type gives that driver's). Names are OEM text. At most 40 parameters, written as 62-byte
// descriptors (number, name, type ZQE_FLD_ALPHA, size 127 at 38, offset at 42, length 128
// at 44) and a block of 128 bytes per parameter; with both buffers null only the count is
// given. Only kind ZQE_OPTPARAM_DBOPEN is known.
enum : WORD { ZQE_OPTPARAM_DBOPEN = 4 };
// mode 0 read, 1 read and write.
enum : WORD { ZQE_BLOB_READWRITE = 0, ZQE_BLOB_READONLY = 1 };  // BLOB open modes (100)

// --- configuration, settings, language drivers, BCD ---
enum : WORD {
  ZQE_OBJNOTFOUND = 8712,       // no such configuration node, value or object
  ZQE_LDNOTFOUND = 8715,        // no language driver of that name or number
  ZQE_NOCONFIGFILE = 8452,      // the configuration file cannot be read
  ZQE_CFGCANNOTWRITE = 8453,    // the configuration file cannot be written
  ZQE_CFGMULTIFILE = 8454,      // another configuration file is already in use
  ZQE_OUTOFRANGE = 9985,        // a number does not fit (BCD precision)
  ZQE_NAMENOTUNIQUE = 10009,    // a configuration node of that name exists
  ZQE_INVALIDLANGDRV = 10043,   // not a language-driver handle
  ZQE_INVALIDCFGPARAM = 12550,  // a configuration value or path that is not valid
  ZQE_NOTSUPPORTED = 12289,     // a property the object does not have
  ZQE_BUFTOOSMALL = 11888,      // the buffer is too small; the length tells the size
};

typedef DWORD hZqeLd;   // a language driver: a value of the engine's table of drivers
typedef DWORD hZqeCfg;  // 0: the active configuration; else an opened configuration file
typedef DWORD hZqeObj;  // an engine object (system, session, database, cursor, statement)

enum : WORD { ZQE_LD_OEM = 1, ZQE_LD_ANSI = 2 };          // language-driver kinds
// The language-driver name that makes a text cursor's file UTF-8 (read and written).
#define ZQE_TEXT_UTF8 "UTF-8"
enum : WORD { ZQE_ORDER_CODE = 0, ZQE_ORDER_INTL = 1 };   // sort orders
enum : WORD { ZQE_OBJ_SYSTEM = 2, ZQE_OBJ_SESSION = 7 };  // object kinds (operation 1073)
enum : WORD { ZQE_CFGMODE_PERSISTENT = 2, ZQE_CFGMODE_SESSION = 4, ZQE_CFGMODE_ALL = 6 };
enum : DWORD {
  ZQE_PROP_NETDIR = 0x00020002,       // text: network control directory
  ZQE_PROP_CFGMODE = 0x0002000C,      // 16-bit: the aliases configuration operations act on
  ZQE_PROP_SESSIONWORD = 0xFF070002,  // 32-bit session setting kept for the caller
};
enum : WORD { ZQE_CFG_READ = 0, ZQE_CFG_WRITE = 1 };  // configuration file modes (1064)

#pragma pack(push, 1)

// A language driver's description (operations 798, 815), 112 bytes.
struct ZqeLangDriverDesc {
  WORD number;           // 0
  char name[32];         // 2
  char description[52];  // 34
  WORD kind;             // 86 ZQE_LD_OEM, ZQE_LD_ANSI
  WORD codePage;         // 88
  WORD partnerCodePage;  // 90 the code page of the other kind that belongs with it
  WORD collation;        // 92 ZQE_ORDER_CODE, ZQE_ORDER_INTL
  WORD caseSensitive;    // 94 the order tells case apart
  WORD dosTables;        // 96 usable for DOS (dBASE) tables
  DWORD locale;          // 98
  BYTE reserved[10];
};
static_assert(sizeof(ZqeLangDriverDesc) == 112);
static_assert(offsetof(ZqeLangDriverDesc, name) == 2 && offsetof(ZqeLangDriverDesc, kind) == 86);
static_assert(offsetof(ZqeLangDriverDesc, codePage) == 88 && offsetof(ZqeLangDriverDesc, partnerCodePage) == 90);
static_assert(offsetof(ZqeLangDriverDesc, collation) == 92 && offsetof(ZqeLangDriverDesc, locale) == 98);

// The system configuration (operation 121), 346 bytes; texts in the OEM code page.
struct ZqeSysConfig {
  WORD localShare;       // 0 "LOCAL SHARE" is TRUE
  WORD netShare;         // 2 network locking in use
  WORD minBufSize;       // 4 kilobytes
  WORD maxBufSize;       // 6 kilobytes
  WORD langDriverCount;  // 8
  char userName[31];     // 10
  char netType[12];      // 41
  char configFile[261];  // 53 the configuration file in use
  char langDriver[32];   // 314 the system language driver
};
static_assert(sizeof(ZqeSysConfig) == 346);
static_assert(offsetof(ZqeSysConfig, configFile) == 53 && offsetof(ZqeSysConfig, langDriver) == 314);

// The engine's version (operation 122).
struct ZqeSysVersion {
  WORD engineVersion;  // 0 the version the engine speaks, the start record's
  LONG date;           // 2 the date the engine was built (engine date)
  LONG time;           // 6 and its time (engine time)
  WORD netProtocol;    // 10 0: no network protocol, tables are shared through their files' locks
  char languageId[8];  // 12 the language of the engine's messages, four hexadecimal digits
};
static_assert(sizeof(ZqeSysVersion) == 20);
enum : WORD { ZQE_ENGINE_VERSION = 451 };

// A packed decimal number: precision (digits), sign bit 0x80 and places in the low six
// bits, then the digits two to a byte, high nibble first; the last 'places' digits are
// the fraction.
struct ZqeBcd {
  BYTE precision;     // 1 to 64
  BYTE signPlaces;    // 0x80 negative, 0x40 special (blank), 0x3F places
  BYTE fraction[32];  // 64 nibbles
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
  char separator;     // 0 OEM
  BYTE twelveHour;    // 1
  char amText[6];     // 2 up to five characters
  char pmText[6];     // 8
  BYTE seconds;       // 14 show seconds
  BYTE milliSeconds;  // 15 show milliseconds
};
static_assert(sizeof(ZqeTimeFormat) == 16 && offsetof(ZqeTimeFormat, pmText) == 8);
struct ZqeNumberFormat {
  char decimalSeparator;   // 0 OEM
  char thousandSeparator;  // 1 OEM, 0 for none
  BYTE decimals;           // 2
  BYTE leadingZero;        // 3
};
static_assert(sizeof(ZqeNumberFormat) == 4);

#pragma pack(pop)

#define ZQEAPI_T(type) extern "C" __attribute__((visibility("default"))) type WINAPI

// --- end ---

// --- filters and transactions ---
enum : WORD {
  ZQE_NOSUCHFILTER = 10050,   // no filter of that handle on the cursor
  ZQE_INVALIDFILTER = 10051,  // a filter expression block that is not valid
  ZQE_ACTIVETRAN = 10256,     // a transaction is running already
  ZQE_NOTRANSACTION = 10257,  // no transaction of that handle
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
  DWORD state;      // 0 ZQE_XSTATE_...
  DWORD isolation;  // 4 the level it was begun with
  DWORD tables;     // 8 table files taking part
  DWORD reserved;   // 12
};
static_assert(sizeof(ZqeXactInfo) == 16 && offsetof(ZqeXactInfo, tables) == 8);
// Record properties filled by the moves (16-19) when asked for: the record's sequence
// number (the n of operation 222 in the cursor's order, range and filters) and its
// physical number (the n of operation 239), then its status; all 0 without a record.
struct ZqeRecProps {
  DWORD seqNum;     // 0
  DWORD phyRecNum;  // 4
  WORD recStatus;   // 8 0 unchanged since it was stored
  WORD deleted;     // 10 1 a deleted record shown by the cursor
  DWORD reserved;   // 12
};
static_assert(sizeof(ZqeRecProps) == 16 && offsetof(ZqeRecProps, phyRecNum) == 4);
static_assert(offsetof(ZqeRecProps, recStatus) == 8 && offsetof(ZqeRecProps, deleted) == 10);
#pragma pack(pop)

// Not an operation by ordinal: the engine's own tests reach it by linking. 0: all.
ZQEAPI ZqeDeactivateFilter(hZqeCur cur, hZqeFilter filter);
// --- end ---

// --- locks, users, refresh ---
enum : WORD {
  ZQE_UNLOCKFAILED = 10242,  // the lock to release is not held
  ZQE_NOTLOCKED = 10248,     // the table or record is not locked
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
  char userName[15];  // 0
  WORD netSession;    // 15
  WORD productClass;  // 17
  char serial[23];    // 19
};
static_assert(sizeof(ZqeUserRec) == 42 && offsetof(ZqeUserRec, netSession) == 15);
static_assert(offsetof(ZqeUserRec, productClass) == 17 && offsetof(ZqeUserRec, serial) == 19);
// A record of the lock list (operation 77).
struct ZqeLockRec {
  WORD lockType;      // 0 ZQE_LT_...
  char userName[15];  // 2
  WORD netSession;    // 17
  WORD session;       // 19
  DWORD recNum;       // 21 the record's row number for a record lock
};
static_assert(sizeof(ZqeLockRec) == 25 && offsetof(ZqeLockRec, netSession) == 17);
static_assert(offsetof(ZqeLockRec, session) == 19 && offsetof(ZqeLockRec, recNum) == 21);
#pragma pack(pop)

// --- end ---

// --- table maintenance ---
enum : WORD {
  ZQE_INVALIDRESTRUCTOP = 10012,  // a restructure operation code that is not valid
  ZQE_INCOMPATIBLERECS = 10045,   // source and destination records do not correspond
  ZQE_OBJMODIFIED = 12803,        // done, but values that did not convert were made blank
  ZQE_FIELDMULTILINKED = 9750,    // the field takes part in a referential-integrity rule
};
// Operation codes of the create block's arrays in a restructure.
enum : DWORD {
  ZQE_CR_NOOP = 0,
  ZQE_CR_ADD = 1,
  ZQE_CR_COPY = 2,
  ZQE_CR_MODIFY = 3,
  ZQE_CR_DROP = 4,
  ZQE_CR_REDO = 5,
};
// Batch-move modes (845).
enum : WORD {
  ZQE_BAT_APPEND = 0,
  ZQE_BAT_UPDATE = 1,
  ZQE_BAT_APPENDUPDATE = 2,
  ZQE_BAT_SUBTRACT = 3,
  ZQE_BAT_COPY = 4,
};
#pragma pack(push, 1)
// A table named for a batch move: its database (0: the operation's), name and type.
struct ZqeBatTblDesc {
  DWORD db;             // 0
  char tableName[261];  // 4
  char tableType[32];   // 265
  char alias[32];       // 297
  char password[32];    // 329
};
static_assert(sizeof(ZqeBatTblDesc) == 361 && offsetof(ZqeBatTblDesc, tableType) == 265);
#pragma pack(pop)

// --- end ---

// --- validity checks, referential integrity, security ---
enum : WORD {
  ZQE_MINVALERR = 9730,           // the value is below the field's minimum
  ZQE_MAXVALERR = 9731,           // the value is above the field's maximum
  ZQE_FOREIGNKEYERR = 9733,       // no master record for the detail record
  ZQE_DETAILRECORDSEXIST = 9734,  // the master record has detail records
  ZQE_NOTINLOOKUP = 9736,         // the value is not in the lookup table
  ZQE_NOFIELDRIGHTS = 10497,
  ZQE_NOTABLERIGHTS = 10498,  // a password is needed
  ZQE_NOFAMILYRIGHTS = 10499,
  ZQE_TABLEENCRYPTED = 10503,  // the table's description is not shown without a password
  ZQE_READONLYFLD = 10502,     // the password reads the field only
  ZQE_INVALIDVALCHK = 10006,   // a validity check that is not valid (or exists already)
  ZQE_INVALIDREFINT = 10007,   // a referential-integrity rule that is not valid
  ZQE_VALIDATEDATA = 12804,    // restructure question: check the records against new checks?
  ZQE_INVALIDPASSWORD = 10015,
};
// Kinds of a check's minimum, maximum and default.
enum : WORD { ZQE_VCHK_NONE = 0, ZQE_VCHK_VALUE = 1, ZQE_VCHK_TODAY = 2, ZQE_VCHK_NOW = 3, ZQE_VCHK_TIMESTAMP = 4 };

#pragma pack(push, 1)
// A validity check of one field (1219 bytes); values in the record's form of the field.
struct ZqeValCheckDesc {
  WORD fieldNum;           // 0 1-based
  WORD required;           // 2
  WORD hasMin;             // 4 ZQE_VCHK_...
  WORD hasMax;             // 6
  WORD hasDefault;         // 8
  BYTE minValue[256];      // 10
  BYTE maxValue[256];      // 266
  BYTE defaultValue[256];  // 522
  char picture[176];       // 778
  DWORD lookupType;        // 954 0 none
  char lookupTable[261];   // 958
};
static_assert(sizeof(ZqeValCheckDesc) == 1219);
static_assert(offsetof(ZqeValCheckDesc, minValue) == 10 && offsetof(ZqeValCheckDesc, picture) == 778);
static_assert(offsetof(ZqeValCheckDesc, lookupType) == 954 && offsetof(ZqeValCheckDesc, lookupTable) == 958);
// A referential-integrity rule (373 bytes).
struct ZqeRefIntDesc {
  WORD number;           // 0
  char name[32];         // 2
  DWORD kind;            // 34 1: this table is the detail, 0: the master
  char otherTable[261];  // 38
  DWORD modifyRule;      // 299 0 restrict, 1 cascade
  DWORD deleteRule;      // 303 0 restrict, 1 cascade
  WORD fieldCount;       // 307
  WORD thisFields[16];   // 309 1-based
  WORD otherFields[16];  // 341
};
static_assert(sizeof(ZqeRefIntDesc) == 373);
static_assert(offsetof(ZqeRefIntDesc, kind) == 34 && offsetof(ZqeRefIntDesc, modifyRule) == 299);
static_assert(offsetof(ZqeRefIntDesc, fieldCount) == 307 && offsetof(ZqeRefIntDesc, otherFields) == 341);
// An auxiliary password and its rights (1064 bytes).
struct ZqeSecDesc {
  WORD number;             // 0
  DWORD tableRights;       // 2 1 read, 3 modify, 7 insert, 15 insert and delete, 31 all
  WORD familyRights;       // 6 1 forms, 2 reports, 4 validity checks, 8 settings
  char password[32];       // 8
  DWORD fieldRights[256];  // 40 entry n-1 for field n
};
static_assert(sizeof(ZqeSecDesc) == 1064 && offsetof(ZqeSecDesc, password) == 8);
static_assert(offsetof(ZqeSecDesc, fieldRights) == 40);
#pragma pack(pop)

// --- end ---

// --- families, undelete, translation of field descriptors ---
enum : WORD {
  ZQE_FMLMEMBERNOTFOUND = 8713,   // the file is no member of the table's family
  ZQE_INVALIDFIELDXFORM = 10002,  // the field type has no counterpart in the other driver
  ZQE_UNKNOWNDRIVER = 10013,      // no driver of that type
};
// Kinds of family members.
enum : DWORD {
  ZQE_FML_UNKNOWN = 0,
  ZQE_FML_TABLE = 1,
  ZQE_FML_INDEX = 2,
  ZQE_FML_FORM = 3,
  ZQE_FML_REPORT = 4,
  ZQE_FML_VALCHECK = 5,
  ZQE_FML_SECINDEX = 6,
  ZQE_FML_SECINDEX2 = 7,
  ZQE_FML_BLOBFILE = 8,
};
#pragma pack(push, 1)
// A member of a table's family (operations 40, 41, 42); texts in the OEM code page.
struct ZqeFamilyRec {
  char name[32];       // 0
  WORD id;             // 32
  DWORD kind;          // 34 ZQE_FML_...
  char fileName[261];  // 38 the file's name, without its folder in the list
};
static_assert(sizeof(ZqeFamilyRec) == 299 && offsetof(ZqeFamilyRec, id) == 32);
static_assert(offsetof(ZqeFamilyRec, kind) == 34 && offsetof(ZqeFamilyRec, fileName) == 38);
#pragma pack(pop)
// --- end ---

// --- statements: SQL and query by example ---
typedef DWORD hZqeStmt;
enum : WORD { ZQE_LANG_QBE = 1, ZQE_LANG_SQL = 2 };  // statement languages (137, 911)
enum : WORD {
  ZQE_QRYSYNTAX = 11816,         // the query text cannot be read (a syntax error)
  ZQE_QRYFIELDNOTFOUND = 11817,  // the query names a field its table does not have
  ZQE_QRYTYPEMISMATCH = 11818,   // a value that does not suit the field's type
  ZQE_QRYEXAMPLE = 11819,        // an example element that nothing defines
  ZQE_QRYMULTISTMT = 11820,      // text after the first statement
  ZQE_QRYUNRELATED = 11821,      // rows that ask for different answers
  ZQE_QRYEMPTY = 11822,          // a query that asks for nothing
  ZQE_QRYNOTPREPARED = 11823,    // the statement has no query yet
  ZQE_QRYCANCELLED = 11880,      // the statement's callback stopped the query
};
// Restart options of 911: what a query does about other users' writes while it runs.
// Every query reads its tables as they stand at one moment (one read transaction over
// them all), so it never needs to start again: QueryRestart reads as QueryNoLock does;
// QueryLock also holds a read lock on each table (no other user writes it meanwhile).
enum : WORD { ZQE_QRESTART_DEFAULT = 0, ZQE_QRESTART_NOLOCK = 1, ZQE_QRESTART_LOCK = 2, ZQE_QRESTART_RESTART = 3 };
// Statement callbacks (924): kind 7 is called while the query runs (answer 2 stops it);
// kind 22 is called once per execution with a 32-bit value in its buffer: 1, ran here.
enum : WORD { ZQE_QCB_PROGRESS = 7, ZQE_QCB_WHERE = 22 };
// Statement properties of 929 and 932.
enum : WORD {
  ZQE_QPROP_BLANKASZERO = 1,
  ZQE_QPROP_DATEFMT = 2,
  ZQE_QPROP_NUMFMT = 3,
  ZQE_QPROP_AUXTABLES = 4,
  ZQE_QPROP_OPTION5 = 5,
  ZQE_QPROP_ANSWERKIND = 8,
  ZQE_QPROP_TEXT = 80,
};
// Statement properties of 1071 and 1072 (the SQL statements' answer).
enum : DWORD {
  ZQE_SPROP_LANGDRIVER = 0x60004,  // 32 bytes: the answer's language driver
  ZQE_SPROP_BLANKASZERO = 0x60023,
  ZQE_SPROP_ANSWERNAME = 0x60030,   // text
  ZQE_SPROP_FIELDDESCS = 0x60032,   // the answer's field descriptors
  ZQE_SPROP_CURPROPS = 0x60033,     // the answer's cursor properties
  ZQE_SPROP_ANSWERTYPE = 0x60035,   // 2: a table
  ZQE_SPROP_ORDERFIELDS = 0x6009A,  // the answer's field order, 16-bit numbers ended by 0
};
// --- end ---

// ---- The table of all operations ---------------------------------------------------------
struct ZqeOperation {
  WORD ordinal;
  const char* role;
  FARPROC proc;  // null: not built yet
};
// All operations the system binds, ended by ordinal 0.
extern "C" __attribute__((visibility("default"))) const ZqeOperation ZqeOperations[];
// The code an operation that is not built yet answers: ZQE_NOTBUILT; ZQE_OK when built.
extern "C" __attribute__((visibility("default"))) ZqeResult ZqeOperationStatus(WORD ordinal);

// ---- The operations, declared from their list --------------------------------------------
#define ZQE_OP(ordinal, name, result, parameters, role) \
  extern "C" __attribute__((visibility("default"))) result WINAPI name parameters;
#define ZQE_NB(ordinal, role)
#include "zqe/operations.inc"
#undef ZQE_OP
#undef ZQE_NB
