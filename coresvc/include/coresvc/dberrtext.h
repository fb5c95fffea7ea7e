// Engine properties and the texts of engine errors and of the database category.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "zqe/zqe.h"

SRVAPI LONG VNMgetPropLogical(DWORD object, DWORD property);
SRVAPI LONG VNMgetPropLong(DWORD object, DWORD property);
SRVAPI WORD VNMgetPropWord(DWORD object, DWORD property);
SRVAPI WORD VNMgetPropString(DWORD object, DWORD property, LPSTR out);
SRVAPI void VNMregisterEngineErr(HWND window);
// VNMengineErrorToString is declared with the database services (dbsvc.h).
