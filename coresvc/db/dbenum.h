// Walks over a session's aliases, an alias's optional parameters, a database's tables, an
// alias's files and the engine's drivers. Each calls back once per item until the callback
// answers non-zero, and answers that (0 when the walk ran to its end).
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "coresvc/dbsvc.h"

typedef LONG (*VNMdbEnumProc)(LONG_PTR user, VNMAlias* alias);
typedef LONG (*VNMdbSesEnumProc)(VNMAlias** head, LONG_PTR user, VNMAlias* alias);
typedef LONG (*VNMparamEnumProc)(LONG_PTR user, LPCSTR name, LPCSTR value);
typedef LONG (*VNMtableEnumProc)(const ZqeTableListRec* table, LONG_PTR user);
typedef LONG (*VNMnameEnumProc)(LONG_PTR user, LPCSTR name);
typedef LONG (*VNMdriverEnumProc)(LONG_PTR user, const BYTE* driver);

// Options of VNMenumDBtables.
#define VNM_TABLES_EXTENDED 0x1
#define VNM_TABLES_SYSTEM 0x2
#define VNM_TABLES_TO_ANSI 0x4

SRVAPI LONG VNMenumDBs(VNMSession* session, VNMdbEnumProc callback, LONG_PTR user);
SRVAPI LONG VNMenumDBs_Ses(VNMAlias** head, VNMdbSesEnumProc callback, LONG_PTR user);
SRVAPI LONG VNMenumDBparams(VNMSession* session, LPCSTR alias, LONG source, VNMparamEnumProc callback, LONG_PTR user);
SRVAPI LONG VNMenumDBtables(VNMSession* session, LPCSTR alias, LONG options, VNMtableEnumProc callback, LONG_PTR user);
SRVAPI LONG VNMenumDBfiles(VNMSession* session, LPCSTR patterns, LPCSTR alias, VNMnameEnumProc callback, LONG_PTR user);
SRVAPI LONG VNMenumDrivers(VNMSession* session, VNMdriverEnumProc callback, LONG_PTR user);
