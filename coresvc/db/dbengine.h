// The database services' binding of the engine: every operation is taken from the engine's
// loader by ordinal, once; an ordinal the loader does not export answers "not built"
// (12290). The table is one per process; tests may replace single entries to play an
// engine answer that the engine itself never gives, and put the table back afterwards.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "zqe/binding.h"
#include "zqe/zqe.h"

namespace coresvc::db {

inline constexpr WORD kEngineNotBuilt = ZQE_NOTBUILT;

// The operations the database services use, by ordinal and member; each member takes the
// pointer type of its operation from the engine's list.
#define VNM_ENGINE_CALLS(X) \
  X(2, init)                \
  X(3, exit)                \
  X(4, openDatabase)        \
  X(5, closeDatabase)       \
  X(6, openTable)           \
  X(7, cursorProps)         \
  X(12, closeCursor)        \
  X(16, nextRecord)         \
  X(21, recordCount)        \
  X(31, getDirectory)       \
  X(32, setDirectory)       \
  X(33, openTableList)      \
  X(60, acquireTableLock)   \
  X(61, releaseTableLock)   \
  X(70, newSession)         \
  X(71, selectSession)      \
  X(72, currentSession)     \
  X(73, closeSession)       \
  X(74, addPassword)        \
  X(75, dropPassword)       \
  X(78, setPrivateDir)      \
  X(79, setRetryPeriod)     \
  X(80, openDriverList)     \
  X(81, driverDesc)         \
  X(82, openDatabaseList)   \
  X(90, driverOptParams)    \
  X(91, databaseOptParams)  \
  X(92, loadDriver)         \
  X(121, sysConfig)         \
  X(126, netUserName)       \
  X(76, openUserList)       \
  X(206, registerCallback)  \
  X(207, getField)          \
  X(208, putField)          \
  X(224, verifyField)       \
  X(290, errorInfo)         \
  X(294, idle)              \
  X(298, errorString)       \
  X(299, errorContext)      \
  X(300, errorEntry)        \
  X(336, refreshCursors)    \
  X(400, saveConfigFile)    \
  X(401, cfgBuildPath)      \
  X(402, cfgPosition)       \
  X(403, cfgNextChild)      \
  X(404, cfgGetValues)      \
  X(405, cfgAddNode)        \
  X(406, cfgModifyNode)     \
  X(407, cfgDropNode)       \
  X(785, defaultLd)         \
  X(789, openLd)            \
  X(790, ldStrnCmp)         \
  X(791, ldStrCmp)          \
  X(792, ldStrLwr)          \
  X(793, ldStrnLwr)         \
  X(794, ldStrCmpi)         \
  X(795, ldStrnCmpi)        \
  X(796, ldStrUpr)          \
  X(797, ldStrnUpr)         \
  X(798, ldDesc)            \
  X(802, ansiToNative)      \
  X(803, nativeToAnsi)      \
  X(808, closeLd)           \
  X(811, ldCharUpper)       \
  X(814, openLdList)        \
  X(815, nextLd)            \
  X(818, closeLdList)       \
  X(871, ldName)            \
  X(991, openLdByNumber)    \
  X(994, ldSortCmp)         \
  X(999, ldSortCmpi)        \
  X(1064, openConfigFile)   \
  X(1065, closeConfigFile)  \
  X(1071, getProp)          \
  X(1072, setProp)          \
  X(1073, objFromKind)      \
  X(1077, bcdToFloat)       \
  X(1078, floatToBcd)       \
  X(2001, clientReferences)

struct EngineCalls {
  VNM_ENGINE_CALLS(ZQE_CALL_SLOT)
  // Not built: the answer-field list of a query cursor, which no operation of the engine gives
  // yet; it answers "not built".
  ZqeResult(WINAPI* openAnswerFields)(hZqeCur cur, hZqeCur* list);
};

// The process's table, bound at the first call.
SRVTESTAPI EngineCalls& Engine();

// Text helpers shared by the database services.
// Copies at most max characters and terminates (out holds max + 1 bytes).
void CopyText(char* out, const char* text, size_t max);
// Case-blind equality in the Windows ANSI set.
bool SameText(const char* a, const char* b);
// Clears a buffer that held a password so that the compiler cannot drop the stores.
void Wipe(void* buffer, size_t size);

}  // namespace coresvc::db
