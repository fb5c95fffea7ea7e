// The table links' binding of the engine and of the co-editing library: every operation
// is taken once by ordinal from the engine's loader (by name from vncoed32); a missing one
// answers "not built" (12290). Tests may replace single entries to play an engine answer
// and put the table back afterwards.
#pragma once
#include <windows.h>

#include "zqe/coed.h"
#include "zqe/zqe.h"

namespace coresvc::tbl {

// Holds one typed pointer for each engine or co-editing function used by the table code, which
// reaches them through the reference Calls() returns. The members take their types from the
// library headers, so a call through a slot is checked like a direct one. The number beside an
// engine member is its ordinal and must agree with the one given where the table is filled. Since
// the reference is to a single shared table, a replaced entry affects every caller until it is put
// back.
struct TableCalls {
  // Taking only the type with decltype does not use the function itself, so no import of it is
  // needed at link time.
  decltype(&ZqeOpenTable) openTable;                // 6
  // Called again after an index switch, because the range buffers are sized from the record size
  // it reports.
  decltype(&ZqeGetCursorProps) cursorProps;         // 7
  decltype(&ZqeGetFieldDescs) fieldDescs;           // 9
  decltype(&ZqeCloseCursor) closeCursor;            // 12
  decltype(&ZqeSetToBegin) setToBegin;              // 13
  decltype(&ZqeSetToEnd) setToEnd;                  // 14
  decltype(&ZqeSetToCursor) setToCursor;            // 15
  decltype(&ZqeGetNextRecord) nextRecord;           // 16
  decltype(&ZqeGetPriorRecord) priorRecord;         // 17
  decltype(&ZqeGetRecord) getRecord;                // 18
  decltype(&ZqeGetRecordCount) recordCount;         // 21
  // Takes a field count, a partial length, a key buffer and an inclusive flag for each end.
  // FMsetRangeCursor passes null for a bound that is absent.
  decltype(&ZqeSetRange) setRange;                  // 28
  decltype(&ZqeOpenIndexList) openIndexList;        // 35
  decltype(&ZqeOpenVchkList) openVchkList;          // 38
  decltype(&ZqeForceReread) forceReread;            // 66
  decltype(&ZqeRegisterCallback) registerCallback;  // 206
  decltype(&ZqeGetField) getField;                  // 207
  decltype(&ZqePutField) putField;                  // 208
  decltype(&ZqeOpenIndex) openIndex;                // 212
  // The last argument asks for the current record to be kept; FMswitchIndex falls back to 0 when
  // that fails.
  decltype(&ZqeSwitchToIndex) switchToIndex;        // 214
  decltype(&ZqeGetIndexDesc) indexDesc;             // 215
  decltype(&ZqeExtractKey) extractKey;              // 216
  decltype(&ZqeGetBookMark) getBookMark;            // 217
  decltype(&ZqeSetToBookMark) setToBookMark;        // 218
  decltype(&ZqeCompareBookMarks) compareBookMarks;  // 219
  decltype(&ZqeCloneCursor) cloneCursor;            // 220
  // Prepares a record buffer for the cursor before range values are put into it.
  decltype(&ZqeInitRecord) initRecord;              // 221
  decltype(&ZqeSetToSeqNo) setToSeqNo;              // 222
  decltype(&ZqeGetIndexSeqNo) indexSeqNo;           // 238
  decltype(&ZqeSetToRecordNo) setToRecordNo;        // 239
  decltype(&ZqeGetRecordForKey) recordForKey;       // 254
  decltype(&ZqeGetErrorContext) errorContext;       // 299
  decltype(&ZqeSetRefreshRange) setRefreshRange;    // 330
  decltype(&ZqeBeginReadBatch) beginReadBatch;      // 331
  decltype(&ZqeEndReadBatch) endReadBatch;          // 332
  decltype(&ZqeOpenLangDriver) openLd;              // 789
  decltype(&ZqeGetLangDriverDesc) ldDesc;           // 798
  decltype(&ZqeCloseLangDriver) closeLd;            // 808
  decltype(&ZqeUndeleteRecord) undelete;            // 830
  decltype(&ZqeGetTranInfo) tranInfo;               // 862
  decltype(&ZqeGetProp) getProp;                    // 1071
  decltype(&ZqeSetProp) setProp;                    // 1072
  decltype(&ZqeGetVchkDesc) vchkDesc;               // 1097
  // Members from here on are not in ordinal order, which does no harm because each is bound by its
  // own name.
  decltype(&ZqeSqlPrepare) sqlPrepare;              // 131
  decltype(&ZqeSqlExecute) sqlExecute;              // 132
  decltype(&ZqeSqlFreeStmt) sqlFreeStmt;            // 136
  decltype(&ZqeSqlAllocStmt) sqlAllocStmt;          // 137
  decltype(&ZqeQryFree) qryFree;                    // 905
  decltype(&ZqeQryAnswerProps) qryAnswerProps;      // 907
  decltype(&ZqeQryAnswerDescs) qryAnswerDescs;      // 908
  decltype(&ZqeQryPrepare) qryPrepare;              // 911
  decltype(&ZqeQryNameAnswer) qryNameAnswer;        // 922
  decltype(&ZqeQryExecute) qryExecute;              // 928
  decltype(&ZqeQrySetProp) qrySetProp;              // 929
  decltype(&ZqeQryGetProp) qryGetProp;              // 932
  // The co-editing library.
  decltype(&DbiBeginCoed) beginCoed;
  decltype(&DbiEndCoed) endCoed;
  decltype(&DbiBeginRefresh) beginRefresh;
  decltype(&DbiEndRefresh) endRefresh;
};

// The process's table, bound at the first call.
TableCalls& Calls();

}  // namespace coresvc::tbl
