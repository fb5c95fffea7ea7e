// The transfer record of an import or export job: one plain record of fixed layout that the
// script run time fills and the import and export library reads and writes.
#pragma once
#include <cstddef>
#include <windows.h>

struct APInfo;
struct ZqeFieldDesc;

// The file types of a transfer (FileType, TableType): the scripts' DataTransferFileTypes
// constants and the types the import and export library tells apart beyond them.
enum : LONG {
  BDT_AUTO = 0,  // by the file name's extension
  BDT_ANYTABLE = 1,
  BDT_DBASE3 = 2,
  BDT_DBASE4 = 3,
  BDT_DBASE5 = 4,
  BDT_DBASE_X1 = 5,  // the further dBASE table types
  BDT_DBASE_X2 = 6,
  BDT_VANDREL3 = 7,
  BDT_VANDREL4 = 8,
  BDT_VANDREL5 = 9,
  BDT_VANDREL7 = 10,
  BDT_VANDREL_X = 11,  // a further native table type
  BDT_LASTTABLE = 13,  // table types are BDT_ANYTABLE to BDT_LASTTABLE
  BDT_TEXT = 14,       // a text file of unknown layout
  BDT_DELIMITED = 15,  // text with separated, delimited fields
  BDT_RTF = 16,
  BDT_FIXED = 17,  // text with fields of fixed width
  BDT_NWWIN8 = 25,
  BDT_NWMRG8 = 26,
  BDT_TABRILL = 27,
  BDT_TABRILLPRO = 28,
  BDT_TKW1 = 29,
  BDT_TKW6 = 30,
  BDT_TKW7 = 31,
  BDT_TKW9 = 32,
  BDT_TKW_X = 33,  // a further notebook type
  BDT_LOTUS1 = 34,  // 1-2-3 version 1 (wks)
  BDT_LOTUS2 = 35,  // 1-2-3 version 2 (wk1)
  BDT_EXCEL4 = 41,
  BDT_EXCEL5 = 42,
  BDT_EXCEL95 = 43,
  BDT_EXCEL97 = 44,
  BDT_EXCELW = 46,  // an Excel workbook (xlw)
  BDT_ACCESS1 = 47,
  BDT_ACCESS2 = 48,
  BDT_ACCESS95 = 49,
  BDT_ACCESSN = 50,  // every type above it is a destination type
};

#pragma pack(push, 1)
// A named range of a spreadsheet source: a node of the record's doubly linked range list.
struct RangeNode {
  RangeNode* prev;
  RangeNode* next;
  char label[266];
  char fromCell[81];
  char toCell[81];
  DWORD scanner[4];  // data of the scanner that made the node
};

struct TRANSINFO {
  HWND OwnerWindow;
  APInfo* AppInfo;
  char FileName[260];
  LONG FileType;
  char TableName[260];
  LONG TableType;
  char SpecTable[264];
  SHORT FieldCount;
  ZqeFieldDesc* FieldDescs;
  BYTE reserved1[4];
  WORD ColumnCount;
  void* ReservedPtr;
  LONG Append;
  DWORD StartRow;
  LONG Problems;
  LONG ProblemsAbort;
  char ProblemsTable[261];
  LONG ProblemsCount;
  DWORD ProblemsCursor;
  void* ProblemsRecord;
  LONG KeyViol;
  LONG KeyViolAbort;
  char KeyViolTable[261];
  LONG KeyViolCount;
  DWORD KeyViolCursor;
  LONG Changed;
  char ChangedTable[261];
  LONG ChangedCount;
  LONG RecordsMoved;
  DWORD SideTableDatabase;
  char SSFromCell[81];
  char SSToCell[81];
  char PageNames[256][64];
  RangeNode* RangeList;
  LONG FieldNamesFromFirst;
  WORD* StyleCodes;
  void* LangDriver;
  LONG CellsTransfered;
  char Separator;
  char Delimiter;
  LONG DelimitAllFields;
  char Currency;
  char Thousands;
  char Decimal;
  LONG LongDate;
  LONG TextCharSet;
  WORD reserved2;
  WORD ShowUI;
  HWND ProgressWindow;
  LONG StatusRunning;
  LONG StatusAbortRequested;
  DWORD ProgressTotal;
  DWORD ProgressStep;
  DWORD ProgressPercent;
  DWORD ProgressShown;
  LONG DialogResult;
  LONG IsImport;
  BYTE reserved3[4];
  LONG KelEnvoked;
  LONG KelYield;
  HWND DialogOwner;
  SHORT SourceLangId;
  char SourceLdName[20];
  SHORT SourceCodeSet;
  SHORT DestLangId;
  char DestLdName[20];
  SHORT DestCodeSet;
};
#pragma pack(pop)

// Handles and pointers take the native width (8 bytes); every other field is as the record
// has always been laid out.
static_assert(offsetof(TRANSINFO, AppInfo) == 8 && offsetof(TRANSINFO, FileName) == 16);
static_assert(offsetof(TRANSINFO, FileType) == 276 && offsetof(TRANSINFO, TableName) == 280);
static_assert(offsetof(TRANSINFO, TableType) == 540 && offsetof(TRANSINFO, SpecTable) == 544);
static_assert(offsetof(TRANSINFO, FieldCount) == 808 && offsetof(TRANSINFO, FieldDescs) == 810);
static_assert(offsetof(TRANSINFO, reserved1) == 818 && offsetof(TRANSINFO, ColumnCount) == 822);
static_assert(offsetof(TRANSINFO, ReservedPtr) == 824 && offsetof(TRANSINFO, Append) == 832);
static_assert(offsetof(TRANSINFO, StartRow) == 836 && offsetof(TRANSINFO, Problems) == 840);
static_assert(offsetof(TRANSINFO, ProblemsAbort) == 844 && offsetof(TRANSINFO, ProblemsTable) == 848);
static_assert(offsetof(TRANSINFO, ProblemsCount) == 1109 && offsetof(TRANSINFO, ProblemsCursor) == 1113);
static_assert(offsetof(TRANSINFO, ProblemsRecord) == 1117 && offsetof(TRANSINFO, KeyViol) == 1125);
static_assert(offsetof(TRANSINFO, KeyViolAbort) == 1129 && offsetof(TRANSINFO, KeyViolTable) == 1133);
static_assert(offsetof(TRANSINFO, KeyViolCount) == 1394 && offsetof(TRANSINFO, KeyViolCursor) == 1398);
static_assert(offsetof(TRANSINFO, Changed) == 1402 && offsetof(TRANSINFO, ChangedTable) == 1406);
static_assert(offsetof(TRANSINFO, ChangedCount) == 1667 && offsetof(TRANSINFO, RecordsMoved) == 1671);
static_assert(offsetof(TRANSINFO, SideTableDatabase) == 1675 && offsetof(TRANSINFO, SSFromCell) == 1679);
static_assert(offsetof(TRANSINFO, SSToCell) == 1760 && offsetof(TRANSINFO, PageNames) == 1841);
static_assert(offsetof(TRANSINFO, RangeList) == 18225 && offsetof(TRANSINFO, FieldNamesFromFirst) == 18233);
static_assert(offsetof(TRANSINFO, StyleCodes) == 18237 && offsetof(TRANSINFO, LangDriver) == 18245);
static_assert(offsetof(TRANSINFO, CellsTransfered) == 18253 && offsetof(TRANSINFO, Separator) == 18257);
static_assert(offsetof(TRANSINFO, Delimiter) == 18258 && offsetof(TRANSINFO, DelimitAllFields) == 18259);
static_assert(offsetof(TRANSINFO, Currency) == 18263 && offsetof(TRANSINFO, Thousands) == 18264);
static_assert(offsetof(TRANSINFO, Decimal) == 18265 && offsetof(TRANSINFO, LongDate) == 18266);
static_assert(offsetof(TRANSINFO, TextCharSet) == 18270 && offsetof(TRANSINFO, reserved2) == 18274);
static_assert(offsetof(TRANSINFO, ShowUI) == 18276 && offsetof(TRANSINFO, ProgressWindow) == 18278);
static_assert(offsetof(TRANSINFO, StatusRunning) == 18286 && offsetof(TRANSINFO, StatusAbortRequested) == 18290);
static_assert(offsetof(TRANSINFO, ProgressTotal) == 18294 && offsetof(TRANSINFO, ProgressStep) == 18298);
static_assert(offsetof(TRANSINFO, ProgressPercent) == 18302 && offsetof(TRANSINFO, ProgressShown) == 18306);
static_assert(offsetof(TRANSINFO, DialogResult) == 18310 && offsetof(TRANSINFO, IsImport) == 18314);
static_assert(offsetof(TRANSINFO, reserved3) == 18318 && offsetof(TRANSINFO, KelEnvoked) == 18322);
static_assert(offsetof(TRANSINFO, KelYield) == 18326 && offsetof(TRANSINFO, DialogOwner) == 18330);
static_assert(offsetof(TRANSINFO, SourceLangId) == 18338 && offsetof(TRANSINFO, SourceLdName) == 18340);
static_assert(offsetof(TRANSINFO, SourceCodeSet) == 18360 && offsetof(TRANSINFO, DestLangId) == 18362);
static_assert(offsetof(TRANSINFO, DestLdName) == 18364 && offsetof(TRANSINFO, DestCodeSet) == 18384);
static_assert(sizeof(TRANSINFO) == 18386);
static_assert(sizeof(RangeNode) == 16 + 266 + 81 + 81 + 16);

// ShowUI bits.
enum : WORD {
  BDT_UI_PROGRESS = 1,
  BDT_UI_ASKOVERWRITE = 4,
  BDT_UI_STATUS = 8,
  BDT_UI_WARNSHEET = 16,
  BDT_UI_WAITCURSOR = 32,
  BDT_UI_PASSWORD = 64,
};
