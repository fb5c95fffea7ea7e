// Table links and the data model: the record that stands for one table or query answer
// that a form, report, table view or script works with, the tree of such links that a
// document shares, and the operations on it (creation, release, cloning and the tree;
// open and close; record navigation and refresh; table and field information; query and
// SQL files; range cursors, index switching and rebinding; monikers and display names;
// saving and loading in documents).
//
// The record is one shared type: the form engine, the table view and the script run time
// read and write its fields directly. It lives only in memory, so it takes the natural
// layout of the target (pointer fields pointer-sized, every other field the width given
// below); the offsets are fixed by the static_asserts at the end and never change.
// Changes to this header are additive only.
#pragma once
#include <windows.h>

#include <cstddef>

#include "coresvc/coresvcapi.h"
#include "coresvc/dbsvc.h"
#include "zqe/zqe.h"

struct FormMgr;       // the forms engine's document record (owner of a data model)
struct FilterStruct;  // the filter structure of a link (defined with the filters)
struct TableLink;
struct BIOSTRUCT;  // tagged-record stream (biostream.h)

// ---- Codes ----------------------------------------------------------------------------------
enum : WORD {
  TL_NO_MEMORY = 33025,
  TL_INTERNAL_ERROR = 33026,
  TL_READ_ERROR = 33042,  // "Disk error occurred while reading file."
  TL_NAME_TOO_LONG = 33066,
  TL_QUERY_READ_FAILED = 33078,   // "Could not read query file."
  TL_QUERY_TOO_LONG = 33079,      // "Query is too long."
  TL_QUERY_OPEN_FAILED = 33080,   // "Could not open query file."
  TL_INDEX_NOT_VALID = 33081,     // "Index used to join tables is no longer valid"
  TL_UNKNOWN_ALIAS = 33082,       // "Unknown alias."
  TL_NO_DATABASE_INFO = 33086,    // "Database information is missing from Desktop."
  TL_CANNOT_OPEN_QUERY = 33087,   // "Cannot open query"
  TL_RECORD_LOCKED = 33088,       // "Warning: Record already locked in this session."
  TL_INVALID_FIELD = 33089,       // "Invalid field."
  TL_INVALID_TABLE = 33090,       // "Invalid table."
  TL_CANCELLED = 33091,           // "User selected Cancel."
  TL_INVALID_IN_REFRESH = 33092,  // "Operation not valid during refresh."
  TL_NOT_RUN_MODE = 33093,        // "Document is not in run mode."
  TL_CANNOT_OPEN_TABLE = 33096,   // "Cannot open table"
  TL_READ_ONLY = 33097,           // "This table is read-only"
  TL_STACK_EXHAUSTED = 33100,
};

// ---- linkOptions (low 16 bits saved with the data model) ---------------------------------------
#define TLO_ONE_TO_ONE 0x0002
#define TLO_ONE_TO_MANY 0x0004
#define TLO_DETAIL_KINDS 0x0006
#define TLO_QBE 0x0008
#define TLO_READ_ONLY 0x0010
#define TLO_NO_COEDIT 0x0020
#define TLO_PARTIAL_RANGE 0x0100
#define TLO_SHOW_DELETED 0x0200
#define TLO_CREATED 0x0800
#define TLO_ANSI_NAMES 0x1000
#define TLO_EXCLUSIVE 0x2000
#define TLO_SQL 0x4000
#define TLO_QUERY_KINDS 0x4008

// ---- openState ----------------------------------------------------------------------------------
#define TLS_SERVER 0x0001
#define TLS_QUERY_TEXT 0x0010
#define TLS_STRUCTURE 0x0020
#define TLS_OPEN_FAILED 0x0040
#define TLS_LINKED_MODE 0x0080
#define TLS_LINKED 0x0100
#define TLS_BORROWED 0x0200
#define TLS_COEDIT 0x0400
#define TLS_REFRESH 0x0800
#define TLS_HAS_MASTER 0x1000
#define TLS_RECORDS_PENDING 0x2000
#define TLS_STRUCTURE_PENDING 0x4000
#define TLS_SYNC_FAILED 0x8000

// ---- notifyState --------------------------------------------------------------------------------
#define TLN_NO_CALLBACKS 0x0008
#define TLN_READ_ONLY 0x0040
#define TLN_PUTTING_RANGE 0x0180
#define TLN_DROP_DETAIL_BOOKMARK 0x0800
#define TLN_RECORDS_POSTED 0x1000
#define TLN_STRUCTURE_POSTED 0x2000

// ---- linkState ----------------------------------------------------------------------------------
#define TLL_BRACKET_NEXT_MOVE 0x0002
#define TLL_LIVE_ANSWER 0x0080
#define TLL_WORKING_ALIAS 0x0100
#define TLL_RANGE_VALUES 0x0400
#define TLL_DETAIL_REFRESH 0x0800
#define TLL_LD_BY_NAME 0x1000
#define TLL_NO_INDEX_SWITCH 0x2000
#define TLL_PLACEHOLDER 0x4000
#define TLL_PURE_SERVER 0x8000
#define TLL_COUNT_SEQNO 0x10000
#define TLL_DERIVED_RANGE 0x20000  // the range values were derived from the field filters
// The range values were loaded with a data model, which does not store whether they were
// derived: the first switch of the link's filters tells (they were when the filters give them).
#define TLL_LOADED_RANGE 0x40000

// ---- recordState (navigation) -----------------------------------------------------------------
#define TLR_CURRENT 0x0001         // the record buffer holds the current record
#define TLR_BOF 0x0002             // before the first record
#define TLR_EOF 0x0004             // after the last record
#define TLR_LOCKED 0x0008          // record locked for editing
#define TLR_BRACKET 0x0010         // inside a refresh bracket
#define TLR_NEW 0x0200             // a new record is being inserted
#define TLR_ENGINE_BOF 0x0400      // the engine cursor stands before the first record
#define TLR_MOVED 0x1000           // moved since the bracket began
#define TLR_FIRST 0x2000           // back on the first record
#define TLR_WINDOW_SET 0x4000      // the refresh range was given to the engine
#define TLR_AT_END 0x8000          // a move ran into an end
#define TLR_AUTOINC_LINK 0x20000   // a master link field is an auto-incrementing long
#define TLR_BOOKEND_START 0x80000  // book ends taken from the start

// ---- The callbacks of the owning document -----------------------------------------------------
// The value record that slot 1 takes: 32 bytes, zeroed, kind 8 (text), the text pointer at 22.
#pragma pack(push, 1)
struct TLValueRecord {
  WORD kind;          // 0: 8 text
  BYTE reserved[20];  // 2
  LPSTR text;         // 22
  BYTE tail[2];       // 30
};
static_assert(sizeof(TLValueRecord) == 32 && offsetof(TLValueRecord, text) == 22, "value record");
#pragma pack(pop)
#define TL_VALUE_TEXT 8

// The notification record of slot 2: the link first, the kind at byte 22.
struct TLNotifyRecord {
  TableLink* link;    // 0
  BYTE reserved[14];  // 8
  WORD kind;          // 22: 31 records changed, 38 structure changed, 10 formats request
  WORD field;         // 24: field number of request 10
  WORD formats[5];    // 26: answer of request 10: date, number, time, timestamp, logical
  void* fieldObject;  // 40: for request 10, slot 5's value
};
static_assert(sizeof(TLNotifyRecord) == 48 && offsetof(TLNotifyRecord, kind) == 22, "notify record");
#define TL_NOTIFY_RECORDS_CHANGED 31
#define TL_NOTIFY_STRUCTURE_CHANGED 38
#define TL_NOTIFY_FORMATS 10

struct TableLinkCallbacks {
  // 0: commits the co-edited record of the link: (document, bound object, link, 0, 0).
  int (*commitCoedit)(FormMgr* document, void* boundObject, TableLink* link, LONG a, LONG b);
  // 1: puts a value into field n of a record buffer; 0 on success.
  int (*putField)(TableLink* link, BYTE* record, WORD field, TLValueRecord* value);
  // 2: delivers a notification or request to the document.
  LONG_PTR (*notify)(FormMgr* document, TLNotifyRecord* record);
  // 3: resynchronises the document to a position.
  int (*resynchToPosition)(FormMgr* document, TableLink* link, LONG position);
  // 4: the field's current number with a rights check, 0 when it was dropped:
  //    (link, 0, name in the table's character set, old number or 0, old type, old subtype).
  int (*fieldNumber)(TableLink* link, LONG zero, LPCSTR name, WORD oldField, WORD oldType, WORD oldSubType);
  // 5: the field object of field n.
  void* (*findFieldObject)(TableLink* link, WORD field);
  // 6: reports an error once: (document, 0, code, flag); 33091 is ignored.
  int (*error)(FormMgr* document, LONG zero, WORD code, LONG flag);
  // 7: drops the table view's search cursor of the link.
  void (*removeLocateCursor)(TableLink* link);
  // 8: resynchronises the data model: (document, link, clone before the first record, 23);
  //    a 16-bit error, 8706 counted as success.
  int (*resynchDataModel)(FormMgr* document, TableLink* link, TableLink* clone, LONG kind);
};
static_assert(sizeof(TableLinkCallbacks) == 9 * sizeof(void*), "nine slots");

// ---- What the table links ask of the owning document ---------------------------------------------
// The forms engine's document record is its own; the table links reach the few of its fields
// they need through these hooks, which the forms engine installs (a test owner in tests).
// Without hooks a document has no window, no flags and no second directory.
#define TLF_SHOW_DELETED 0x0002   // flags: show deleted records
#define TLF_VIEW_ONLY 0x0800      // flags: view-only data
#define TLF_DM_CHANGED 0x0040     // state: data model changed
#define TLF_TABLE_FAILED 0x4000   // state: a table of the data model failed to open
#define TLF_REBOUND_SELF 0x40000  // state: a table was rebound to itself
struct TableLinkOwnerHooks {
  HWND (*window)(FormMgr* owner);                // the form window
  DWORD (*flags)(FormMgr* owner);                // the flags word
  void (*setState)(FormMgr* owner, DWORD bits);  // sets bits of the state word
  LPCSTR (*secondDirectory)(FormMgr* owner);     // null or empty when none
  TableLink** (*dataModel)(FormMgr* owner);      // the place of the root link of its data model
  void (*setLastLoaded)(FormMgr* owner, TableLink* link);
  // Calls entry `entry` of the owner's operation table with (owner, a, b, c).
  LONG_PTR (*operation)(FormMgr* owner, int entry, LONG_PTR a, LONG_PTR b, LONG_PTR c);
};
SRVAPI void TLsetOwnerHooks(const TableLinkOwnerHooks* hooks);

// ---- The structure saved with a data model ------------------------------------------------------
struct TLSavedStructure {
  WORD restructureVersion;
  DWORD count;            // entries
  ZqeFieldDesc* entries;  // offset word holds the field's 1-based position
  DWORD* words;           // one per entry
  BYTE unused[12];
  char ldName[32];  // language driver of the saved table
  hZqeLd ld;        // obtained for ldName; released with the record
};

// ---- The table link -------------------------------------------------------------------------------
struct TableLink {
  TableLink* next;
  TableLink* master;
  TableLink* firstOneToOne;
  TableLink* firstOneToMany;
  LPSTR tableName;
  DWORD linkOptions;
  DWORD recordState;
  DWORD openState;
  LONG windowRow;
  LONG windowSize;
  DWORD linkId;
  DWORD linkFieldCount;
  WORD* masterFields;
  WORD* detailFields;
  LPSTR linkExpression;
  hZqeDb database;
  hZqeCur cursor;
  ZqeCursorProps cursorProps;
  ZqeFieldDesc* fieldDescs;
  ZqeValCheckDesc** validityChecks;
  DWORD validityCheckCount;
  ZqeIndexDesc indexDesc;
  LONG currentRow;
  BYTE* recordBuffer;
  BYTE* firstBookmark;
  BYTE* lastBookmark;
  DWORD keyFieldCount;
  LONG engineWindowStart;
  LONG recordsBelow;
  DWORD savedLinkOptions;
  DWORD savedRecordState;
  LONG savedWindowRow;
  LPSTR queryFileName;
  LPSTR sqlFileName;
  void* fieldObjects;
  VNMSession* session;
  BYTE* restructuredFields;
  FormMgr* owner;
  TLSavedStructure* savedStructure;
  TableLink* source;
  BYTE* rangeValues;
  DWORD rangeValuesSize;
  DWORD notifyState;
  hZqeLd languageDriver;
  LPSTR fullName;
  char tableType[32];
  LONG recordCount;
  LONG seqNo;
  LONG savedSeqNo;
  LONG seqNoRow;
  LPSTR queryText;
  void* boundObject;
  void* fieldNameIndex;
  BYTE* detailBookmark;
  DWORD linkState;
  hZqeStmt qbeStatement;
  hZqeStmt sqlStatement;
  DWORD hasLocateCursor;
  FilterStruct* filter;
  ULONG_PTR moniker;  // above 65535 a pointer to owned text, else a number
  TableLinkCallbacks* callbacks;
  BYTE extra[16];
  DWORD extraPresent;
  WORD spare;
};

#if defined(__x86_64__) || defined(__aarch64__)
static_assert(offsetof(TableLink, tableName) == 32 && offsetof(TableLink, linkOptions) == 40);
static_assert(offsetof(TableLink, windowRow) == 52 && offsetof(TableLink, linkFieldCount) == 64);
static_assert(offsetof(TableLink, masterFields) == 72 && offsetof(TableLink, linkExpression) == 88);
static_assert(offsetof(TableLink, database) == 96 && offsetof(TableLink, cursor) == 100);
static_assert(offsetof(TableLink, cursorProps) == 104 && offsetof(TableLink, fieldDescs) == 528);
static_assert(offsetof(TableLink, validityCheckCount) == 544 && offsetof(TableLink, indexDesc) == 548);
static_assert(offsetof(TableLink, currentRow) == 1444 && offsetof(TableLink, recordBuffer) == 1448);
static_assert(offsetof(TableLink, keyFieldCount) == 1472 && offsetof(TableLink, savedWindowRow) == 1492);
static_assert(offsetof(TableLink, queryFileName) == 1496 && offsetof(TableLink, session) == 1520);
static_assert(offsetof(TableLink, owner) == 1536 && offsetof(TableLink, source) == 1552);
static_assert(offsetof(TableLink, rangeValues) == 1560 && offsetof(TableLink, rangeValuesSize) == 1568);
static_assert(offsetof(TableLink, notifyState) == 1572 && offsetof(TableLink, languageDriver) == 1576);
static_assert(offsetof(TableLink, fullName) == 1584 && offsetof(TableLink, tableType) == 1592);
static_assert(offsetof(TableLink, recordCount) == 1624 && offsetof(TableLink, seqNoRow) == 1636);
static_assert(offsetof(TableLink, queryText) == 1640 && offsetof(TableLink, detailBookmark) == 1664);
static_assert(offsetof(TableLink, linkState) == 1672 && offsetof(TableLink, sqlStatement) == 1680);
static_assert(offsetof(TableLink, hasLocateCursor) == 1684 && offsetof(TableLink, filter) == 1688);
static_assert(offsetof(TableLink, moniker) == 1696 && offsetof(TableLink, callbacks) == 1704);
static_assert(offsetof(TableLink, extra) == 1712 && offsetof(TableLink, extraPresent) == 1728);
static_assert(offsetof(TableLink, spare) == 1732 && sizeof(TableLink) == 1736);
static_assert(sizeof(TLSavedStructure) == 72 && offsetof(TLSavedStructure, ldName) == 36);
#endif

// Most names: 260 characters and more are refused.
#define TL_NAME_MAX 259
#define TL_MONIKER_MAX 31

// ---- Links and the data-model tree ------------------------------------------------------------
SRVAPI TableLink* FMnewTableLink(LPCSTR name);
SRVAPI TableLink* FMcreateTableLink(VNMSession* session, LPCSTR name);
SRVAPI int FMcreateTableLinkFromCursor(HWND window, hZqeDb database, hZqeCur cursor, LPCSTR name, TableLink** link);
SRVAPI int FMdestroyTableLink(TableLink* link);
SRVAPI void TLfreeTableLink(TableLink* link);
SRVAPI void TLfreeValChecks(TableLink* link);
SRVAPI void TLsetTableSession(VNMSession* session, TableLink* link);
SRVAPI int FMaddTableLink(TableLink* link, TableLink* master, DWORD kind);
SRVAPI int FMaddTableLinkMnk(TableLink* link, TableLink* master, TableLink* tree, DWORD kind);
SRVAPI TableLink* FMaddTableSubTree(TableLink* link, TableLink* master, DWORD kind);
SRVAPI TableLink* FMremoveTableLink(TableLink* head, TableLink* link);
SRVAPI TableLink* CloneTableLink(TableLink* link, TableLink* newMaster, DWORD options);
SRVAPI TableLink* FMcloneTableLink(TableLink* link);
SRVAPI TableLink* FMcreateClonedCursor(TableLink* link, DWORD options);
SRVAPI int FMcloneFieldArray(WORD** out, const WORD* fields, DWORD count);
SRVAPI TableLink* TLtableFromID(TableLink* tree, DWORD id);
SRVAPI int FMtablePointerWalk(TableLink* tree, TableLink* link);
SRVAPI TableLink* TLtableFromName(TableLink* tree, LPCSTR text, DWORD match);
SRVAPI TableLink* TLtableInVtree(TableLink* tree, TableLink* link);
SRVAPI TableLink* FMtableFromMonicker(TableLink* tree, TableLink* link);
SRVAPI TableLink* FMtableInDataModel(TableLink* tree, TableLink* link);
SRVAPI int FMdependsOnTable(TableLink* link, TableLink* other);
SRVAPI int TLpartOfVtuple(TableLink* a, TableLink* b);
SRVAPI int FMhasVtreeBit(TableLink* link, DWORD bits);
SRVAPI void FMmarkTableAndDependents(TableLink* link, DWORD set, DWORD clear);
SRVAPI void FMmarkDependents(TableLink* link, DWORD set, DWORD clear);

// ---- Open and close ----------------------------------------------------------------------------
#define TLOPEN_DETAILS 0x01
#define TLOPEN_DATA 0x02
#define TLOPEN_RUN_QUERY 0x04
#define TLOPEN_ONE_WAY 0x08
#define TLOPEN_QUIET 0x10
#define TLOPEN_REOPEN_DB 0x20
SRVAPI int FMopenTable(TableLink* link, DWORD flags);
SRVAPI int FMcloseTable(TableLink* link);
SRVAPI int FMregisterRefresh(TableLink* link, LONG on);
SRVAPI int TLopenCoeditTable(TableLink* link);
SRVAPI int TLopenLinkedTable(TableLink* link);
SRVAPI int TLopenDataAccess(FormMgr* owner, TableLink* link);

// ---- Record navigation and refresh ---------------------------------------------------------------
SRVAPI int FMmoveRecord(TableLink* link, LONG n, LONG* moved);
SRVAPI int FMmoveRelative(TableLink* link, LONG n, LONG* moved);
SRVAPI int FMcanMoveRecord(TableLink* link, LONG n);
SRVAPI int FMmoveBOF(TableLink* link);
SRVAPI int FMfirstRecord(TableLink* link);
SRVAPI int FMmoveEOF(TableLink* link);
SRVAPI int FMlastRecord(TableLink* link);
SRVAPI int FMmoveSeqNo(TableLink* link, LONG n);
SRVAPI int FMmoveRecNo(TableLink* link, LONG n);
SRVAPI LONG FMseqNo(TableLink* link);
SRVAPI LONG FMrecNo(TableLink* link);
SRVAPI LONG FMrecDeleted(TableLink* link);
SRVAPI LONG FMnumberRecords(TableLink* link);
SRVAPI LONG FMrecsBelow(TableLink* link);
SRVAPI int FMsetRefreshRange(TableLink* link, DWORD flags);
SRVAPI int FMvalidateRefreshRange(TableLink* link, DWORD flags);
SRVAPI int FDMenterRefresh(TableLink* link);
SRVAPI int FDMexitRefresh(TableLink* link);
SRVAPI int FDMforceRefresh(FormMgr* owner, TableLink* link, LONG force, LONG recurse, LONG notify);
SRVAPI int FDMmakeCurrent(TableLink* link);
SRVAPI int FMresynchRecord(TableLink* link, LONG stay);
SRVAPI int FMsynchDetails(TableLink* link);
SRVAPI void FMinvalidateVtree(TableLink* link, LONG all);
SRVAPI int FMnewCurProps(TableLink* link);
SRVAPI BYTE* FMbookMark(TableLink* link);
SRVAPI int FMbookEnds(TableLink* link, LONG fromStart);
SRVAPI int FMcheckBookEnds(TableLink* link);
SRVAPI int FMisTransaction(TableLink* link);
SRVAPI int FMgetTransactionState(TableLink* link);
SRVAPI int FMsameTransactionState(TableLink* link);
SRVAPI int FMundeleteRecord(TableLink* link);
// Whether the table of the link is read-only: a read-only link, a cursor the engine opened
// read-only (as it does a file that cannot be written), or a native table on a secondary
// index that is neither primary nor maintained.
SRVAPI int FMisReadOnly(TableLink* link);
SRVAPI int FMcanModifyTable(TableLink* link);
SRVAPI void FMsetRecMode(TableLink* link, DWORD set, DWORD clear);
SRVAPI void FDMshowHideWalk(TableLink* link, LONG show);
SRVAPI int FMinheritFilter(TableLink* link, TableLink* from, LONG index, LONG range);

// ---- Data-model save and load ----------------------------------------------------------------------
SRVAPI int TLsaveTableWalk(TableLink* link, BIOSTRUCT* stream);
SRVAPI int TLclipTableWalk(TableLink* link, BIOSTRUCT* stream);
SRVAPI void SetDataModelWrite(void);
SRVAPI void ClearDataModelWrite(void);
SRVAPI int TLloadTableLink(FormMgr* owner, const BYTE* body, DWORD size, LONG mode, VNMSession* session,
                           TableLink** link, LONG version);
SRVAPI int TLloadSRInfo(TableLink* link, const BYTE* body, DWORD size, LONG mode);
SRVAPI int TLloadMonicker(TableLink* link, LPCSTR text);

// ---- Table and field information ---------------------------------------------------------------------
SRVAPI int FMgetTableInfo(TableLink* link, hZqeCur cursor, LONG withBuffer);
SRVAPI int FMgetIndexInfo(TableLink* link);
SRVAPI int FMgetTableLD(TableLink* link);
SRVAPI TableLink* FMfreeTableLD(TableLink* link);
SRVAPI int FMfieldName(TableLink* link, WORD n, LPSTR out);
SRVAPI LPCSTR FMnameOfField(TableLink* link, WORD n);
SRVAPI ZqeFieldDesc* FMfldDesc(TableLink* link, WORD n);
// FMfldDesc for the callers that ask once a value: a link that holds its descriptors answers
// from them in place, without the call.
inline ZqeFieldDesc* TLfieldDesc(TableLink* link, WORD n) {
  if (link && link->fieldDescs) return n >= 1 && n <= link->cursorProps.fields ? &link->fieldDescs[n - 1] : nullptr;
  return FMfldDesc(link, n);
}
SRVAPI WORD FMfieldLength(TableLink* link, WORD n);
SRVAPI WORD FMfieldType(TableLink* link, WORD n);
SRVAPI WORD FMfieldSubType(TableLink* link, WORD n);
SRVAPI WORD FMfieldTypeAndSub(TableLink* link, WORD n, WORD* type);
SRVAPI WORD FMfieldNumber(TableLink* link, LPCSTR name, LONG convert);
SRVAPI int FMisKeyField(TableLink* link, WORD n);
SRVAPI int FMisIndexField(TableLink* link, WORD n);
SRVAPI int FFvChkDateTime(LPSTR buffer, int kind);

// ---- Query and SQL files -----------------------------------------------------------------------------
#define TL_QUERY_MAX 29999
SRVAPI LPSTR LoadQBEFile(LPCSTR path, int* error);
SRVAPI int ReadQry(HWND window, hZqeDb database, LPCSTR textOrName, LONG fromFile, LONG option, hZqeStmt* statement,
                   LONG unused);
SRVAPI int ReadSql(HWND window, hZqeDb database, LPCSTR textOrName, LONG fromFile, hZqeStmt* statement, LONG unused,
                   LPSTR* text);
SRVAPI int TLsetSqlOptions(HWND window, hZqeStmt statement, LPCSTR text);

// ---- Range cursors, index switching and rebinding ------------------------------------------------------
SRVAPI int FMsetRangeCursor(TableLink* link);
SRVAPI int FMswitchIndex(TableLink* link, LONG keepRecord);
SRVAPI int FMisXbase(TableLink* link);
SRVAPI int FMisDbase(TableLink* link);
SRVAPI int FMisVandrel(TableLink* link);
SRVAPI int TLmorphTable(TableLink* link, LPCSTR newName);
SRVAPI int FMgetNewTableDlg(TableLink* link);

// ---- Monikers and display names -------------------------------------------------------------------------
SRVAPI void FMgetTableMonicker(TableLink* link, LPSTR out);
SRVAPI int FMputTableMonicker(TableLink* tree, TableLink* link, LPCSTR text);
SRVAPI void FMsetUniqueMonicker(TableLink* tree, TableLink* link);
SRVAPI int FMisUniqueMonicker(TableLink* tree, TableLink* link, LPCSTR name);
SRVAPI int FMfullTableName(TableLink* link, LPSTR out, LONG toOem);
SRVAPI int FMfullTableNameWithAlias(TableLink* link, LPSTR out, LONG toOem);
SRVAPI void FMfmtTable(TableLink* link, LPSTR out, LONG size, DWORD flags);

// ---- The filters' entry points that the table links call (defined with the filters) ------------
SRVAPI FilterStruct* FLgetFilterStruct(TableLink* link, int n);
SRVAPI int FLfreeFilterStruct(FilterStruct* filter);
SRVAPI int FLswitchFilterStruct(TableLink* link, FilterStruct* filter);
