// The forms engine's data layer: field values of the current record through the table links,
// memo and BLOB access, the data model's tables, field references, linking tables, record editing
// over link trees, positioning links, the record actions of a running form, the record status line,
// and locating, replacing and looking up values.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct TableLink;
struct ValueProp;
struct Blob;
struct BitmapRec;
struct kelActionEvent;
struct VNMSession;
struct VNMTransRequest;
struct ZqeFieldDesc;
struct ZqeIndexDesc;

// Codes of the data layer.
constexpr int kFDMNotRunMode = 33093, kFDMInvalidTable = 33090, kFDMInvalidField = 33089, kFDMReadOnly = 33097,
              kFDMInRefresh = 33092, kFDMNotEditMode = 33094, kFDMNotLocked = 33887, kFDMTooLong = 37387,
              kFDMCharsLost = 37386, kFDMBadChars = 33798, kFDMIncomplete = 33869, kFDMIllegalValue = 33793,
              kFDMPastEnd = 33911, kFDMNoLookup = 33803, kFDMLockedHere = 33088, kFDMTransaction = 33885,
              kFDMBlobChanged = 13058, kFDMBlobSettled = 8963, kFDMBadBlobHeader = 33874;
// Kinds of a Field's binding: none, a table field, a calculation, a special field, a summary.
constexpr std::uint8_t kFBUnbound = 0, kFBTable = 1, kFBCalculated = 2, kFBSpecial = 3, kFBAggregate = 5;
// A Field's state bit: no record at the field's position (BlankRecord).
constexpr std::uint32_t kFFStateNoRecord = 0x400;
// Read flags of a field read.
constexpr std::uint32_t kFDMReadBlank = 0x1, kFDMReadLost = 0x40, kFDMReadReread = 0x80;

// ---- Record and field buffers ---------------------------------------------------------------------
LRTAPI int FMfieldGet(TableLink* link, std::uint16_t field, std::uint8_t* record, void* value, std::uint32_t* flags);
LRTAPI int FMfieldGetValueProp(TableLink* link, std::uint16_t field, ValueProp* value);
LRTAPI int FMrecBufGetValuePropRPOnly(TableLink* link, std::uint8_t* record, std::uint16_t field, ValueProp* value);
LRTAPI int FMfieldIsBlank(TableLink* link, std::uint16_t field);
// Copies the same field's value of the previous record into the object (DataDitto): 0 or the error.
LRTAPI int FMditto(UIObject* object, TableLink* link, std::uint16_t field);
LRTAPI int FMfieldPut(TableLink* link, std::uint16_t field, const void* value);
LRTAPI int FMfieldPutValueProp(TableLink* link, std::uint16_t field, ValueProp* value);
LRTAPI int FMbufPutValueProp(TableLink* link, std::uint16_t field, std::uint8_t* record, ValueProp* value);
LRTAPI int FMfieldValid(TableLink* link, std::uint16_t field, const char* text);
LRTAPI int FMfieldValidValueProp(TableLink* link, std::uint16_t field, ValueProp* value);
LRTAPI int FMvalidBuffer(TableLink* link, int lock);

// ---- Memo and BLOB access -------------------------------------------------------------------------
// A memo is handed out as a new rich-text store (the value of a memo value; the caller closes
// it), read in the text kind of its subtype: 24 formatted memo, 4095 (passed for every memo of a
// dBASE table) dBASE memo, any other plain memo. A write without a store leaves the memo empty.
struct RichTextStore;
constexpr int kFPdbaseMemo = 4095;
LRTAPI int FPgetMemoBlob(TableLink* link, std::uint16_t field, std::uint8_t* record, int subType,
                         RichTextStore** store, std::uint32_t* flags, int readOnly);
LRTAPI int FPputMemoBlob(TableLink* link, std::uint16_t field, std::uint8_t* record, int subType,
                         RichTextStore* store);
// The part of a memo kept with its record (its first characters, as many as the field's size),
// as ANSI text into a buffer of that size and one more: 0, 8706 at an end of the table, 33089
// for a field that holds no memo.
LRTAPI int FPgetMemoTuple(TableLink* link, std::uint16_t field, std::uint8_t* record, char* text);
// Searches a memo of the record for a compiled pattern of the script run time, from the memo's
// start and as the pattern is set (style, whole text, ignore case): 0 found (*position where the
// match starts), 1 not found, 33089 for a field that is no memo, 34833 for a blank memo.
struct RegHandle;
LRTAPI int FPmemoSearch(TableLink* link, std::uint16_t field, std::uint8_t* record, RegHandle* pattern,
                        std::int32_t* position);
// The graphic BLOB layout: a 16-bit entry count (1, or 2 with a 16-bit zero word first), entries
// of a 16-bit type and a 32-bit length, then the BMP data. A read checks the header against the
// BLOB's size (33874) and hands out a new picture (an empty one without a stream); a write of a
// blank picture writes nothing.
LRTAPI int FBbitmapFromStream(BIOSTRUCT* stream, std::int32_t size, BitmapRec** bitmap);
LRTAPI int FBbitmapToStream(const BitmapRec* bitmap, BIOSTRUCT* stream);
// The same over bytes in memory: a read takes the layout above or a bare packed DIB; a write
// gives the layout in a new movable block, of *size bytes (none for a blank picture).
LRTAPI int FBbitmapFromBytes(const void* data, std::size_t size, BitmapRec** bitmap);
LRTAPI int FBbitmapToBytes(const BitmapRec* bitmap, HGLOBAL* memory, std::uint32_t* size);
LRTAPI int FBreadBitmapBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType,
                            BitmapRec** bitmap, std::uint32_t* flags, int readOnly);
LRTAPI int FBwriteBitmapBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType,
                             const BitmapRec* bitmap);
LRTAPI int FBreadBinaryBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType, Blob** blob,
                            std::uint32_t* flags, int readOnly, TableLink* link);
LRTAPI int FBwriteBinaryBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType,
                             const Blob* blob, TableLink* link);
// OLE fields: subtype 25 holds the OLE BLOB (the graphic BLOB's header with entry type 0x0200,
// then the storage), subtype 27 the dBASE OLE layout. A header that does not add up to the
// BLOB's size is 33874; a storage that cannot be written 33817.
struct OLE2STORAGE;
LRTAPI int OLE2readBlob(BIOSTRUCT* stream, std::int32_t size, OLE2STORAGE** storage);
LRTAPI int OLE2writeBlob(OLE2STORAGE* storage, BIOSTRUCT* stream);
LRTAPI int FBreadOle2ObjBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType,
                             OLE2STORAGE** object, std::uint32_t* flags, int readOnly);
LRTAPI int FBwriteOle2ObjBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType,
                              OLE2STORAGE* object);

// ---- The data model's tables ----------------------------------------------------------------------
LRTAPI int FMopenAllTables(UIManager* document);
LRTAPI int FMcloseAllTables(UIManager* document);
// Frees a link tree with the summary entries of its links; a clone of a cursor is freed alike.
LRTAPI void FMfreeTableLink(TableLink* link);
LRTAPI void FMdeleteClonedCursor(TableLink* clone);
// Answers 0: the links keep no catalogue of their own.
LRTAPI int FMcatalogVtree(TableLink* link, void* ignored);
LRTAPI int FLinitTableVtable(TableLink* link);
// Opens a link tree of its own for reading, its details following, on its first record (8706
// when the table is empty).
LRTAPI int FMopenAllLinks(TableLink* link);
LRTAPI TableLink* FMtableFromID(UIManager* document, std::uint32_t number);
LRTAPI TableLink* FMtableFromName(UIManager* document, const char* name, int exact);
LRTAPI int FMaddTableToDataModel(UIManager* document, const char* name, TableLink** link);
LRTAPI int FMenumTables(UIManager* document, int (*callback)(void* data, const char* table, const char* master),
                        void* data);
// Numbers the links and asks the objects whether their bindings hold: 33026 when one says not.
LRTAPI int FMcheckBindings(UIManager* document);
// A data-model file's links: their count, then each link's records; 33026 without links.
LRTAPI int FMsaveDataModel(UIManager* document, BIOSTRUCT* stream);
// Calls back with (data, field, master's field, master's table) for each pair of link fields of
// the named table's link; the first nonzero answer stops and is answered.
LRTAPI int FMenumTableLinkFields(UIManager* document, const char* table,
                                 int (*callback)(void* data, const char* field, const char* masterField,
                                                 const char* masterTable),
                                 void* data);
// An object's own table link: a copy of the link (with its subtree) added to the form's data
// model under the link's master, or under the root for the root's link, the copy and its subtree
// numbered after the form's links; the form is told (notice 7: the object, the copy and the
// object's record number). 0, 33025 when the copy cannot be made, 33026 without a link or a
// data model.
LRTAPI int FMaddObjectTableLink(UIObject* object, TableLink* link);
// The link of the tree over the same table as the link, else the link itself.
LRTAPI TableLink* FMmatchTableLink(TableLink* tree, TableLink* link);
// The automatic append of a link: off moves a link after its last record back onto it (through
// the object, else the record object of its tuple, else the form).
LRTAPI int FMsetLinkFlag(UIObject* object, TableLink* link, int value);
// Marks a field as used by an object (the callback of the used-field request).
LRTAPI void FMmarkUsedField(TableLink* link, std::uint16_t field);
LRTAPI int FMfieldInList(std::uint16_t field, const std::uint16_t* list, int n);
LRTAPI int FMtableLinkLevel(TableLink* link, TableLink* tree, int level);
// Outside design mode, refuses a desktop operation on a table the data model uses: the refusal
// is logged and its code answered (37390); 0 when no link uses the table.
LRTAPI int FMrefuseTableOperation(UIManager* document, const VNMTransRequest* operation);
// In design view, the desktop's operation on a table the data model uses begins: every link on
// the table closes its cursor until the operation ends; 0.
LRTAPI int FMtableOperationBegin(UIManager* document, const VNMTransRequest* operation);
// The operation ends: the links on the table take a new name (a rename) or their new structure
// (a restructure) and open their table again once no operation of theirs remains; 0.
LRTAPI int FMtableOperationEnd(UIManager* document, const VNMTransRequest* operation);

// ---- Data-model changes from scripts ---------------------------------------------------------------
// Adds a link to the document's data model (its root when it has none), in the form's record
// mode; the document owns the link afterwards. 34079 for a running report.
LRTAPI int KELaddTableLink(UIManager* document, TableLink* master, TableLink* link);
// Closes and frees a link of the document's data model (with no document, just closes and frees
// it). 34079 for a running report, 33864 while an object shows it or a link depending on it.
LRTAPI int KELcloseTable(UIManager* document, TableLink* link);
// 1 when an object of the document shows the link or a link that depends on it.
LRTAPI int FManyObjectUsesTable(UIManager* document, TableLink* link);

// ---- Field references and display names ------------------------------------------------------------
constexpr int kFMRefTextMax = 260;
LRTAPI void FMparseFieldRef(const char* text, char* table, char* field, int* summary);
LRTAPI std::uint64_t FMparseTableField(UIObject* object, const char* table, const char* field, std::uint32_t summary,
                                       int extra, std::uint32_t* linkNumber, std::uint16_t* fieldNumber,
                                       std::uint32_t* type);
LRTAPI void FMfieldTypeString(TableLink* link, std::uint16_t field, char* text);
LRTAPI int FMfieldRights(TableLink* link, std::uint16_t field);
LRTAPI void FMformatFieldName(const char* table, const char* field, char* text, std::uint32_t options);
LRTAPI void FMformatSummaryName(const char* inner, char* text, int op, std::uint32_t summaryOptions,
                                std::uint32_t options);
LRTAPI const char* GetFldRightsString(int rights);
LRTAPI const char* GetLkupTypeString(int type);

// ---- Linking tables --------------------------------------------------------------------------------
LRTAPI int FMdmLinkTables(UIManager* document, const char* master, const char* detail, const char* const* masterFields,
                          int masterCount, const char* const* detailFields, int detailCount, const char* index);
LRTAPI int FMunlinkTables(UIManager* document, TableLink* master, TableLink* detail);
// The same link by field numbers over a given index list (chosen by the wanted leading key
// fields), moving the detail in the document's tree; the tables are not reopened.
LRTAPI int FMRLinkTables(UIManager* document, TableLink* master, TableLink* detail, const std::uint16_t* masterFields,
                         int masterCount, const std::uint16_t* wantedKeys, int wantedCount, const ZqeIndexDesc* indexes,
                         int indexCount);
LRTAPI void FMendLinkStates(TableLink* link, std::uint32_t which);

// ---- Record editing over link trees ----------------------------------------------------------------
LRTAPI int FDMlockRecord(UIManager* document, TableLink* link);
LRTAPI int FDMpostRecord(UIManager* document, TableLink* link, std::uint32_t options);
LRTAPI int FDMcancelRecord(UIManager* document, TableLink* link, std::uint32_t options);
LRTAPI int FMinsertRecord(UIManager* document, TableLink* link);
LRTAPI int FMaddRecord(UIManager* document, TableLink* link);
LRTAPI int FMdeleteRecord(TableLink* link, int refuseLocked);
LRTAPI int FDMdataModelAction(UIObject* object, TableLink* link, int action);
LRTAPI int FDMarriveRecord(UIObject* object, TableLink* link);

// ---- Resynchronisation ---------------------------------------------------------------------------------
// Brings the link (and its dependants) onto the source cursor's current record: 0, 33090, 33092,
// 33846 for tables that are not equivalent, or the error of committing or positioning. Options:
// 0x01 take the source's filter, 0x02 its range, 0x04 keep the record when switching the index,
// 0x10 re-apply index and filter, 0x20 stay when the new record cannot be read.
LRTAPI int FMresynchDataModel(UIObject* object, TableLink* link, TableLink* source, std::uint32_t options);
LRTAPI int FMresynchToPosition(UIObject* object, TableLink* source, std::uint32_t options);
// Positions by a fraction of the table in 1/1024 (the scroll thumb).
LRTAPI int FMresynchToFraction(UIObject* object, TableLink* link, std::int32_t position);
// The table link that governs an object (the data model's root for the form).
LRTAPI TableLink* FMgetObjectTable(UIObject* object);
// Applies the index of the data model root's descriptor after it changed: the record the active
// object edits is committed first; 0, 33090 without a root, or the first failure.
LRTAPI int FMnewIndex(UIManager* document);
// 1 when both links have the same record layout.
LRTAPI int FMsameTableStructure(TableLink* a, TableLink* b);

// ---- Positioning --------------------------------------------------------------------------------------
LRTAPI int FDMpositionLink(UIManager* document, UIObject* object, TableLink* link, std::int32_t copy,
                           std::int32_t delta, std::uint32_t flags);

// ---- Record actions of run mode --------------------------------------------------------------------
// The form's Data actions (3072-3113): the action's work, its status text and its error (stored in
// the event, or reported once on the object). The answer is the event's error code.
LRTAPI int FDMdataAction(UIManager* document, UIObject* object, kelActionEvent* event);
// A link lost its record lock: its changes are cancelled, the link refreshed, DataLostLock performed.
LRTAPI int FDMlinkLockLost(UIManager* document, TableLink* link);
LRTAPI int FDMmoveRecord(UIManager* document, UIObject* object, TableLink* link, std::int32_t record,
                         std::int32_t delta, std::uint32_t flags);
LRTAPI int FDMbeginEdit(UIManager* document);
LRTAPI int FDMendEdit(UIManager* document, int force);
LRTAPI int FDMpostLink(UIManager* document, TableLink* link, std::uint32_t flags);
LRTAPI int FDMinsertAction(UIManager* document, UIObject* object, TableLink* link);
LRTAPI int FDMdeleteAction(UIManager* document, UIObject* object, TableLink* link);
LRTAPI int FDMundeleteAction(UIManager* document, UIObject* object, TableLink* link);
LRTAPI int FDMprepareDelete(UIManager* document, UIObject* object, TableLink* link);
LRTAPI int FDMshowDeleted(UIManager* document, int show);
LRTAPI int FDMcanEditData(UIObject* object, int checkField);
LRTAPI int FDMcommitCoeditObject(FormMgr* document, void* object, TableLink* link, std::int32_t post,
                                 std::int32_t posted);
LRTAPI int FDMcommitObjectRecord(UIManager* document, TableLink* link, int post, int* posted);
// Makes sure that the record under a link is no longer edited before the link moves: a locked
// master is committed (cascade), the link is put on its copy; 33907 while the master holds a new
// record or stands before its first record.
LRTAPI int FDMpostObjectRecord(UIManager* document, TableLink* link, UIObject* object, int cascade);
LRTAPI int FDMrecordDeleted(UIObject* object);
LRTAPI int FDMrecordLocked(UIManager* document);
LRTAPI int FDManyLocked(UIManager* document);
// Whether the document is in edit mode (F9).
LRTAPI int FDMinEditMode(UIManager* document);

// ---- Record status line ----------------------------------------------------------------------------
LRTAPI void FDMupdateRecordStatus(UIManager* document, TableLink* link);
LRTAPI void FDMupdateRecordStatusSoon(UIManager* document, TableLink* link);
// A rebuild owed by the rate limit is made (the idle tick, mouse events, scroll ends).
LRTAPI void FDMserveRecordStatus(UIManager* document);
// The clock the status line measures with (GetTickCount unless a test sets one).
LRTAPI void FDMsetStatusClock(std::uint32_t (*clock)());

// ---- Fill, lookup, locate and replace ----------------------------------------------------------------
LRTAPI int FMlookupFill(TableLink* link, std::uint16_t field, const void* value);
// The table view's services that a fill or a lookup runs through; the table view lies above the
// forms engine and registers them when it loads (none withdraws them). The callback gets the
// lookup table's link on the chosen record and the context it was given.
typedef int (*FMfillCallback)(TableLink* lookup, void* context);
struct FMtableViewServices {
  int (*fill)(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const char* text,
              std::uint16_t format, FMfillCallback callback, void* context);
  int (*fillBinary)(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const void* value,
                    FMfillCallback callback, void* context);
  // The lookup list over the table, on the start text (a field's descriptor given), whose chosen
  // record goes to the callback; the title choice 260 "Lookup Help", 251 "Move Help".
  int (*lookup)(HWND window, const char* table, const ZqeFieldDesc* desc, const char* start, std::uint16_t format,
                FMfillCallback callback, void* context, DWORD title);
};
// Answers the services it replaces.
LRTAPI const FMtableViewServices* FMsetTableViewServices(const FMtableViewServices* services);
// The fill of a target from the lookup table's chosen record (context: the fill's own).
LRTAPI int FDMfill(TableLink* lookup, void* context);
// DataLookup (mode 1: the field's lookup table on its value) and DataLookupMove (mode 2: the
// master the field's table depends on) on a field, the focused object when none is given.
LRTAPI int FDMlookup(UIManager* document, UIObject* object, int mode);
// 1 when the field's table depends on a master by a referential-integrity rule or its link.
LRTAPI int FDMfieldHasLookup(UIObject* object);
LRTAPI int FDMsearchDialog(UIManager* document, UIObject* object, int mode);
LRTAPI int FDMsearchNext(UIManager* document, UIObject* object);
LRTAPI int FDMsearchRecordNumber(UIManager* document, UIObject* object);
// 1 when the locate dialogs offer the field: not a field without rights, a picture, an OLE
// object or binary data.
LRTAPI int FMsearchableField(TableLink* link, std::uint16_t field);
// The "Locate Record Number" dialog on the link, owned by the owner window or else by the
// desktop's focus window; OK moves the link to the number typed. 0, or 33091 for Cancel.
LRTAPI int SearchSeq(HWND caller, HWND owner, TableLink* link);

// The search record of the locate dialogs, in and out.
constexpr std::uint32_t kFMSearchExact = 0x1, kFMSearchCase = 0x2, kFMSearchAdvanced = 0x4, kFMSearchAnchored = 0x8;
struct FMsearchRecord {
  TableLink* link;
  std::int32_t field;  // 0 for none
  HWND owner;
  char text[256];
  char replacement[256];
  std::uint32_t options;  // kFMSearch...
};
// The dialogs "Locate Field" (all fields), "Locate Value" and "Locate and Replace" (the fields
// that can be searched) over the top of the link's virtual tuple: 0 for OK, 33091 for Cancel.
LRTAPI int SearchField(HWND caller, HWND owner, TableLink* link, std::int32_t* field);
LRTAPI int SearchValue(HWND caller, HWND owner, TableLink* link, FMsearchRecord* record);
LRTAPI int SearchReplace(HWND caller, HWND owner, TableLink* link, FMsearchRecord* record);
// "Found a Match": the choice for this match; 1 for OK, 0 for Cancel.
constexpr int kFMReplaceSkip = 0, kFMReplaceThis = 1, kFMReplaceAll = 2;
LRTAPI int ReplaceThis(HWND owner, int* choice);

// A prepared search of one field of a link, by value or by pattern, run through the executor's
// table search. Options as the search record's.
struct FMsearch;
// Options of the searches: 0x1 from the first record (no synchronising to the link first), 0x2
// forward (always), 0x10 a search of a replace run.
constexpr std::uint32_t kFMFindFromFirst = 0x1, kFMFindForward = 0x2, kFMFindReplaceRun = 0x10;
// 0, 33025 when out of memory or no table search could be made, or the failure to convert a
// nonempty text to the field's type with the format.
LRTAPI int srchPrepare(TableLink* link, std::uint16_t field, std::uint16_t format, const char* text,
                       const char* replacement, std::uint32_t options, FMsearch** out);
// A search for a binary value (exact, case-sensitive); no value searches for a blank one.
LRTAPI FMsearch* srchPrepareBinary(TableLink* link, std::uint16_t field, const void* blob);
// 0 found (the link stands on the record), 1 not found, else an error code.
LRTAPI int srchFind(FMsearch* search, int fromLinkRecord);
LRTAPI int srchFind2(FMsearch* search, std::uint32_t options);
LRTAPI void srchEnd(FMsearch* search);
LRTAPI int srchUpdate(FMsearch* search, TableLink* link);
LRTAPI void srchClear(FMsearch* search);
LRTAPI TableLink* srchLink(const FMsearch* search);
LRTAPI std::uint16_t srchField(const FMsearch* search);

// ---- The mode indicators of the status line ----------------------------------------------------------
// In run mode: "Edit " or "View", "Locked " while the active record is locked, and the view.
LRTAPI void FMupdateModeWindow(UIManager* document);
// The form's field view switched on or off (turning it off is ignored while persistent field
// view is on); a change shows on the mode indicators and the run toolbar's Field View button.
LRTAPI void FDMsetFieldView(UIManager* document, bool on);
