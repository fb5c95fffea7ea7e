// The engine configuration: optional parameters of aliases and drivers by name, writing
// aliases into the configuration, and the project-alias files.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "coresvc/dbsvc.h"

#define VNM_PARAM_MAX 40
#define VNM_PARAM_VALUE 128

SRVAPI void VNMgetOptParam(const ZqeFieldDesc* descs, const BYTE* values, LONG index, LPSTR name, LPSTR value);
SRVAPI LONG VNMfindOptParam(const ZqeFieldDesc* descs, LONG count, LPCSTR name);
SRVAPI LONG VNMgetNamedParam(const ZqeFieldDesc* descs, const BYTE* values, LONG count, LPCSTR name, LPSTR out,
                             LONG maximum);
SRVAPI LONG VNMputNamedParam(const ZqeFieldDesc* descs, BYTE* values, LONG count, LPCSTR name, LPCSTR text);
SRVAPI WORD VNMsetDBparam(VNMSession* session, LPCSTR alias, LPCSTR name, LPCSTR text);
SRVAPI WORD VNMsaveDBparams(void);
SRVAPI WORD VNMloadOptParams(VNMSession* session, ZqeFieldDesc** descs, BYTE** values, WORD* count, LPCSTR name,
                             LONG driver);
SRVAPI void VNMconvertOptParams(ZqeFieldDesc* descs, BYTE* values, LONG count, DWORD ld, LONG toAnsi);
SRVAPI WORD VNMsetConfigMode(VNMSession* session, WORD mode);

SRVAPI WORD VNMupdateCfgInfo(VNMSession* session, VNMAlias* alias);
SRVAPI WORD VNMupdateCfg(VNMSession* session);
SRVAPI WORD VNMsaveCfg(VNMSession* session, LPCSTR fileName);
SRVAPI WORD VNMGetLdNameByType(LPCSTR driverType, LPSTR out);
// Starts the engine, adds a persistent alias of the engine's configuration and saves it, and
// ends the engine (the command line's -ALIAS). The parameters are "NAME:value" pairs separated
// by ";" (a text that is no pair is the folder, PATH); the driver types VANDREL and DBASE make a
// standard alias, any other must be one the engine lists. An alias of that name stays as it is
// (37379); 0 when the alias was added and saved.
SRVAPI WORD VNMaddConfiguredAlias(LPCSTR name, LPCSTR parameters, LPCSTR driverType);
SRVAPI WORD VNMreloadAlias(VNMSession* session, VNMAlias* alias);
SRVAPI void VNMdiscardAliasChanges(VNMSession* session);
SRVAPI WORD VNMloadSessionAliases(VNMSession* session, LPCSTR fileName);
SRVAPI WORD VNMupdateSessionAliases(VNMSession* session);
SRVAPI WORD VNMsaveSessionAliases(VNMSession* session, LPCSTR fileName);
SRVAPI WORD VNMsaveAsSessionAliases(VNMSession* session, LPCSTR fileName);
// The default name of a project-alias file, in the working directory.
#define VNM_PROJECT_ALIAS_FILE "VNDLWORK.CFG"
