// The format catalogue: every format the process knows, kept under a 16-bit handle (0 the
// default of a kind), found by name, created from specification strings, saved with
// documents and loaded from them; the built-in and default formats, the user's formats from
// the desktop settings, and the texts of the format error codes.
#pragma once
#include "coresvc/biostream.h"
#include "coresvc/fmtdef.h"

// Further codes of category 131.
#define FMTERR_DELETE_DEFAULT 0x836F  // 33647 Cannot delete default format.
#define FMT_ERR_FIRST 0x8301
#define FMT_ERR_LAST 0x8370

// Default slots.
enum {
  FMT_SLOT_CURRENCY = 0,
  FMT_SLOT_NUMBER = 1,
  FMT_SLOT_INTEGER = 7,
  FMT_SLOT_DATE = 8,
  FMT_SLOT_TIME = 11,
  FMT_SLOT_LOGICAL = 13,
  FMT_SLOT_TIMESTAMP = 15,
  FMT_SLOT_COUNT = 22,
};

SRVAPI DWORD FmtInit(HWND window);
SRVAPI void FmtExit(void);
SRVAPI DWORD FmtLoadDefaults(HWND window);

SRVAPI DWORD FmtStr2Hdl(HWND window, const char* spec, const char* name, WORD* handle, BOOL permanent);
// buffer has room for FMT_SPEC_CAPACITY bytes; the name buffer of FmtGetName for 15.
SRVAPI DWORD FmtHdl2Str(WORD handle, char* buffer);
SRVAPI DWORD FmtGetName(WORD handle, char* buffer);
SRVAPI DWORD FmtGetFormatOfName(const char* name, int kind, WORD* handle);
SRVAPI DWORD kelGetFormatFromName(const char* name, char* buffer);
SRVAPI DWORD FmtDelFormat(HWND window, const char* name);
SRVAPI void FmtEnumFormat(LONG* position, int kind, char* name);
SRVAPI void FmtEnumPickList(LONG* position, int kind, char* name, LONG* next);
SRVAPI DWORD FmtAddFormat(HWND owner, int kind, WORD* handle);
SRVAPI DWORD FmtGetDefFormat(int slot, WORD* handle);
SRVAPI DWORD FmtGetVdlDef(int fieldType, int subType, WORD* handle);
SRVAPI int FmtGetVdlType(int fieldType);
SRVAPI int FmtFormatMatch(int fieldType, WORD handle);

SRVAPI DWORD FmtPreSave(void);
SRVAPI DWORD FmtGetSaveID(WORD* id);
SRVAPI DWORD FmtSave(BIOSTRUCT* stream);
SRVAPI void FmtSaveDone(void);
SRVAPI DWORD FmtLoad(BIOSTRUCT* stream, int version);
SRVAPI DWORD FmtGetLoadID(WORD* id);
SRVAPI void FmtLoadDone(void);
SRVAPI void FmtRemove(void);
SRVAPI void FmtReUse(void);

// A new text from the library allocator, or null.
SRVAPI char* FmtGetErrorMessage(DWORD code);

SRVAPI DWORD GetNumberSeparators(WORD handle, char* point, char* thousand);

// Inside the library: the stored record of a handle (null when none), the last built-in
// handle, and whether the catalogue exists.
SRVCPPAPI const FormatDef* FmtLookupHandle(WORD handle);
// The format of a handle, 0 replaced by the default slot; null when none.
const FormatDef* FmtResolveHandle(WORD handle, int slot);
SRVCPPAPI WORD FmtLastBuiltIn(void);
// Overwrites a stored format (the format dialogs).
DWORD FmtReplaceFormat(WORD handle, const FormatDef* def);
// Inserts a format as a visible item and answers its handle.
DWORD FmtInsertFormat(const FormatDef* def, WORD* handle);
