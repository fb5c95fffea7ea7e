// The database objects' binding of the engine: the operations they call, by ordinal and member,
// taken from the engine's loader once through the engine's one list of operations. An ordinal
// the loader does not export answers "not built" (12290). Tests may replace single entries to
// play an engine answer that the engine itself never gives, and put the table back afterwards.
#pragma once
#include "kelrun/kelrunapi.h"
#include <windows.h>

#include "zqe/binding.h"
#include "zqe/zqe.h"

namespace keldb {

#define KELDB_ENGINE_CALLS(X) \
  X(6, openTable)             \
  X(7, cursorProps)           \
  X(9, fieldDescs)            \
  X(12, closeCursor)          \
  X(13, setToBegin)           \
  X(14, setToEnd)             \
  X(15, setToCursor)          \
  X(16, nextRecord)           \
  X(17, priorRecord)          \
  X(18, getRecord)            \
  X(21, recordCount)          \
  X(22, insertRecord)         \
  X(23, modifyRecord)         \
  X(24, deleteRecord)         \
  X(28, setRange)             \
  X(36, fieldList)            \
  X(37, ldList)               \
  X(38, valCheckList)         \
  X(39, refIntList)           \
  X(40, familyList)           \
  X(46, securityList)         \
  X(56, lockCount)            \
  X(60, acquireTableLock)     \
  X(61, releaseTableLock)     \
  X(62, releaseRecordLock)    \
  X(63, acquireNameLock)      \
  X(64, releaseNameLock)      \
  X(66, forceReread)          \
  X(74, addPassword)          \
  X(75, dropPassword)         \
  X(76, userList)             \
  X(77, lockList)             \
  X(86, fieldTypesList)       \
  X(100, openBlob)            \
  X(101, blobSize)            \
  X(102, getBlob)             \
  X(103, putBlob)             \
  X(104, truncateBlob)        \
  X(105, freeBlob)            \
  X(126, netUserName)         \
  X(207, getField)            \
  X(208, putField)            \
  X(212, openIndex)           \
  X(214, switchToIndex)       \
  X(215, indexDescAt)         \
  X(216, extractKey)          \
  X(217, getBookmark)         \
  X(218, setToBookmark)       \
  X(219, compareBookmarks)    \
  X(220, cloneCursor)         \
  X(221, initRecord)          \
  X(230, createTable)         \
  X(253, compareKeys)         \
  X(254, recordForKey)        \
  X(295, createTempTable)     \
  X(840, addFilter)           \
  X(841, dropFilter)          \
  X(842, activateFilter)      \
  X(850, beginBatch)          \
  X(851, endBatch)            \
  X(860, beginTran)           \
  X(861, endTran)             \
  X(862, tranInfo)            \
  X(1071, getProp)            \
  X(1089, translateFields)    \
  X(1072, setProp)            \
  X(1077, bcdToFloat)         \
  X(1500, columnSummary)

struct EngineOps {
  KELDB_ENGINE_CALLS(ZQE_CALL_SLOT)
};

// The process's table, bound at the first call.
KELTESTAPI EngineOps& Engine();

}  // namespace keldb
