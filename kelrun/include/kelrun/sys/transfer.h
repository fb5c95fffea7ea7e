// The import and export library's entries that the DataTransfer class calls: a table the
// library registers when it loads (the library stands above the class library). Without it
// DataTransfer answers that the class is not available yet.
#pragma once
#include "kelrun/kelrunapi.h"
#include <windows.h>

#include "coresvc/transinfo.h"

struct kelTransferHooks {
  LONG (*initialize)(HWND window, TRANSINFO** out, LONG scriptFlag);
  LONG (*copy)(HWND window, TRANSINFO** out, const TRANSINFO* source);
  TRANSINFO** (*release)(TRANSINFO** record);
  LONG (*doImport)(TRANSINFO* t);
  LONG (*doExport)(TRANSINFO* t);
  LONG (*scanForFields)(TRANSINFO* t, LONG lines, LONG unused, LONG options);
  LONG (*scanForRanges)(TRANSINFO* t);
  LONG (*setRangeText)(TRANSINFO* t, LPCSTR text);
  LONG (*getRangeText)(LPSTR buffer, LONG size, const TRANSINFO* t);
  LONG (*bestGuessAscii)(TRANSINFO* t);
  LONG (*fileTypeFromName)(LPCSTR name);
  LPCSTR (*fileExtFromType)(LONG type);
  LONG (*isTableType)(LONG type);
  LONG (*isFileExtValid)(LPCSTR name, LONG type);
};
// Registers the table (null withdraws it).
KELCPPAPI void kelSetTransferHooks(const kelTransferHooks* hooks);
KELCPPAPI const kelTransferHooks* kelTransferEntries();
