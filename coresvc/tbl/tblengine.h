// The table links' binding of the engine and of the co-editing library: every operation
// is taken once by ordinal from the engine's loader (by name from vncoed32); a missing one
// answers "not built" (12290). Tests may replace single entries to play an engine answer
// and put the table back afterwards.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "zqe/binding.h"
#include "zqe/coed.h"
#include "zqe/zqe.h"

namespace coresvc::tbl {

// The engine operations of the table links, by ordinal and member; each member takes the
// pointer type of its operation from the engine's list.
#define TBL_ENGINE_CALLS(X) \
  X(6, openTable)           \
  X(7, cursorProps)         \
  X(9, fieldDescs)          \
  X(12, closeCursor)        \
  X(13, setToBegin)         \
  X(14, setToEnd)           \
  X(15, setToCursor)        \
  X(16, nextRecord)         \
  X(17, priorRecord)        \
  X(18, getRecord)          \
  X(21, recordCount)        \
  X(28, setRange)           \
  X(35, openIndexList)      \
  X(38, openVchkList)       \
  X(66, forceReread)        \
  X(206, registerCallback)  \
  X(207, getField)          \
  X(208, putField)          \
  X(212, openIndex)         \
  X(214, switchToIndex)     \
  X(215, indexDesc)         \
  X(216, extractKey)        \
  X(217, getBookMark)       \
  X(218, setToBookMark)     \
  X(219, compareBookMarks)  \
  X(220, cloneCursor)       \
  X(221, initRecord)        \
  X(222, setToSeqNo)        \
  X(238, indexSeqNo)        \
  X(239, setToRecordNo)     \
  X(254, recordForKey)      \
  X(299, errorContext)      \
  X(330, setRefreshRange)   \
  X(331, beginReadBatch)    \
  X(332, endReadBatch)      \
  X(789, openLd)            \
  X(798, ldDesc)            \
  X(808, closeLd)           \
  X(830, undelete)          \
  X(862, tranInfo)          \
  X(1071, getProp)          \
  X(1072, setProp)          \
  X(1097, vchkDesc)         \
  X(131, sqlPrepare)        \
  X(132, sqlExecute)        \
  X(136, sqlFreeStmt)       \
  X(137, sqlAllocStmt)      \
  X(905, qryFree)           \
  X(907, qryAnswerProps)    \
  X(908, qryAnswerDescs)    \
  X(911, qryPrepare)        \
  X(922, qryNameAnswer)     \
  X(928, qryExecute)        \
  X(929, qrySetProp)        \
  X(932, qryGetProp)

struct TableCalls {
  TBL_ENGINE_CALLS(ZQE_CALL_SLOT)
  // The co-editing library.
  decltype(&DbiBeginCoed) beginCoed;
  decltype(&DbiEndCoed) endCoed;
  decltype(&DbiBeginRefresh) beginRefresh;
  decltype(&DbiEndRefresh) endRefresh;
};

// The process's table, bound at the first call.
SRVTESTAPI TableCalls& Calls();

}  // namespace coresvc::tbl
