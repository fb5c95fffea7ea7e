// The database services' binding of the engine: every operation is taken from the engine's
// loader by ordinal, once; an ordinal the loader does not export answers "not built"
// (12290). The table is one per process; tests may replace single entries to play an
// engine answer that the engine itself never gives, and put the table back afterwards.
#pragma once
#include <windows.h>

#include "zqe/zqe.h"

namespace coresvc::db {

inline constexpr WORD kEngineNotBuilt = ZQE_NOTBUILT;

struct EngineCalls {
  decltype(&ZqeInit) init;                          // 2
  decltype(&ZqeExit) exit;                          // 3
  decltype(&ZqeOpenDatabase) openDatabase;          // 4
  decltype(&ZqeCloseDatabase) closeDatabase;        // 5
  decltype(&ZqeOpenTable) openTable;                // 6
  decltype(&ZqeGetCursorProps) cursorProps;         // 7
  decltype(&ZqeCloseCursor) closeCursor;            // 12
  decltype(&ZqeGetNextRecord) nextRecord;           // 16
  decltype(&ZqeGetRecordCount) recordCount;         // 21
  decltype(&ZqeGetDirectory) getDirectory;          // 31
  decltype(&ZqeSetDirectory) setDirectory;          // 32
  decltype(&ZqeOpenTableList) openTableList;        // 33
  decltype(&ZqeAcquireTableLock) acquireTableLock;  // 60
  decltype(&ZqeReleaseTableLock) releaseTableLock;  // 61
  decltype(&ZqeNewSession) newSession;              // 70
  decltype(&ZqeSelectSession) selectSession;        // 71
  decltype(&ZqeGetCurrentSession) currentSession;   // 72
  decltype(&ZqeCloseSession) closeSession;          // 73
  decltype(&ZqeAddPassword) addPassword;            // 74
  decltype(&ZqeDropPassword) dropPassword;          // 75
  decltype(&ZqeSetPrivateDir) setPrivateDir;        // 78
  decltype(&ZqeSetRetryPeriod) setRetryPeriod;      // 79
  decltype(&ZqeOpenDriverList) openDriverList;      // 80
  decltype(&ZqeGetDriverDesc) driverDesc;           // 81
  decltype(&ZqeOpenDatabaseList) openDatabaseList;  // 82
  decltype(&ZqeGetDriverOptParams) driverOptParams;     // 90
  decltype(&ZqeGetDatabaseOptParams) databaseOptParams; // 91
  decltype(&ZqeLoadDriver) loadDriver;              // 92
  decltype(&ZqeGetSysConfig) sysConfig;             // 121
  decltype(&ZqeGetNetUserName) netUserName;         // 126
  decltype(&ZqeOpenUserList) openUserList;          // 76
  decltype(&ZqeRegisterCallback) registerCallback;  // 206
  decltype(&ZqeGetField) getField;                  // 207
  decltype(&ZqePutField) putField;                  // 208
  decltype(&ZqeVerifyField) verifyField;            // 224
  decltype(&ZqeGetErrorInfo) errorInfo;             // 290
  decltype(&ZqeIdle) idle;                          // 294
  decltype(&ZqeGetErrorString) errorString;         // 298
  decltype(&ZqeGetErrorContext) errorContext;       // 299
  decltype(&ZqeGetErrorEntry) errorEntry;           // 300
  decltype(&ZqeRefreshCursors) refreshCursors;      // 336
  decltype(&ZqeSaveConfigFile) saveConfigFile;      // 400
  decltype(&ZqeCfgBuildPath) cfgBuildPath;          // 401
  decltype(&ZqeCfgPosition) cfgPosition;            // 402
  decltype(&ZqeCfgNextChild) cfgNextChild;          // 403
  decltype(&ZqeCfgGetValues) cfgGetValues;          // 404
  decltype(&ZqeCfgAddNode) cfgAddNode;              // 405
  decltype(&ZqeCfgModifyNode) cfgModifyNode;        // 406
  decltype(&ZqeCfgDropNode) cfgDropNode;            // 407
  decltype(&ZqeGetDefaultLangDriver) defaultLd;     // 785
  decltype(&ZqeOpenLangDriver) openLd;              // 789
  decltype(&ZqeLdStrnCmp) ldStrnCmp;                // 790
  decltype(&ZqeLdStrCmp) ldStrCmp;                  // 791
  decltype(&ZqeLdStrLwr) ldStrLwr;                  // 792
  decltype(&ZqeLdStrnLwr) ldStrnLwr;                // 793
  decltype(&ZqeLdStrCmpi) ldStrCmpi;                // 794
  decltype(&ZqeLdStrnCmpi) ldStrnCmpi;              // 795
  decltype(&ZqeLdStrUpr) ldStrUpr;                  // 796
  decltype(&ZqeLdStrnUpr) ldStrnUpr;                // 797
  decltype(&ZqeGetLangDriverDesc) ldDesc;           // 798
  decltype(&ZqeAnsiToNative) ansiToNative;          // 802
  decltype(&ZqeNativeToAnsi) nativeToAnsi;          // 803
  decltype(&ZqeCloseLangDriver) closeLd;            // 808
  decltype(&ZqeLdCharUpper) ldCharUpper;            // 811
  decltype(&ZqeOpenLangDriverList) openLdList;      // 814
  decltype(&ZqeNextLangDriver) nextLd;              // 815
  decltype(&ZqeCloseLangDriverList) closeLdList;    // 818
  decltype(&ZqeGetLdName) ldName;                   // 871
  decltype(&ZqeOpenLangDriverByNumber) openLdByNumber;  // 991
  decltype(&ZqeLdSortCmp) ldSortCmp;                // 994
  decltype(&ZqeLdSortCmpi) ldSortCmpi;              // 999
  decltype(&ZqeOpenConfigFile) openConfigFile;      // 1064
  decltype(&ZqeCloseConfigFile) closeConfigFile;    // 1065
  decltype(&ZqeGetProp) getProp;                    // 1071
  decltype(&ZqeSetProp) setProp;                    // 1072
  decltype(&ZqeGetObjFromKind) objFromKind;         // 1073
  decltype(&ZqeBcdToFloat) bcdToFloat;              // 1077
  decltype(&ZqeFloatToBcd) floatToBcd;              // 1078
  // The answer-field list of a query cursor (908); queries are not built in the engine yet.
  ZqeResult(WINAPI* openAnswerFields)(hZqeCur cur, hZqeCur* list);
};

// The process's table, bound at the first call.
EngineCalls& Engine();

// Text helpers shared by the database services.
// Copies at most max characters and terminates (out holds max + 1 bytes).
void CopyText(char* out, const char* text, size_t max);
// Case-blind equality in the Windows ANSI set.
bool SameText(const char* a, const char* b);
// Clears a buffer that held a password so that the compiler cannot drop the stores.
void Wipe(void* buffer, size_t size);

}  // namespace coresvc::db
