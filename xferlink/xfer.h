// The inner services of the import and export library: the engine's calls, the common base
// of the transfer engines (errors, names, side tables, the buffered file) and the text
// layout analysis, shared by the library's sources and its tests.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "xferlink/xferlink.h"
#include "zqe/binding.h"

struct VNMSession;

namespace xfer {

// The database engine's operations this library calls, bound by ordinal from the loader.
#define XFER_CALLS(X)                                                                                         \
  X(4, openDatabase)                                                                                          \
  X(5, closeDatabase) X(6, openTable) X(7, cursorProps) X(9, fieldDescs) X(12, closeCursor) X(13, setToBegin) \
      X(14, setToEnd) X(16, nextRecord) X(21, recordCount) X(60, acquireTableLock) X(61, releaseTableLock)    \
          X(63, acquireNameLock) X(64, releaseNameLock) X(206, registerCallback) X(230, createTable)          \
              X(234, deleteTable) X(500, getDateFormat) X(501, setDateFormat) X(504, getNumberFormat)         \
                  X(845, batchMove) X(1072, setProp) X(1089, translate) X(10, setFieldMap) X(207, getField)   \
                      X(208, putField) X(221, initRecord) X(22, insertRecord) X(785, defaultLangDriver) X(1077, bcdToFloat)       \
                          X(789, openLangDriver) X(798, langDriverDesc) X(808, closeLangDriver)
struct EngineCalls {
  XFER_CALLS(ZQE_CALL_SLOT)
};
XFERTESTAPI EngineCalls& Engine();

// The signs a new record takes from the locale's list separator and currency and from the
// engine's decimal and thousands separators and year format.
XFERTESTAPI void SetDefaultSigns(TRANSINFO* t, const char* list, const char* currency, char decimal, char thousands,
                                 BYTE fourDigitYear);

// ---- File types -----------------------------------------------------------------------------
// The driver name of a table type ("VANDREL", "DBASE" or ""); a type of 0 is first set from
// the name (10 for a name without a known extension).
XFERTESTAPI LPCSTR DriverNameOfType(LONG* type, LPCSTR tableName);
XFERTESTAPI int MaxFieldNameLength(LONG type);
XFERTESTAPI int IsVandrelTypeStrict(LONG type);

// ---- The engine base ------------------------------------------------------------------------
XFERTESTAPI WORD ReportError(TRANSINFO* t, WORD code);
// A status-bar text of the desktop that owns the record's window, when ShowUI asks for them.
void SetStatus(TRANSINFO* t, const char* text);
// A status text shown while a phase of a job runs, cleared when it ends.
struct StatusText {
  TRANSINFO* t;
  StatusText(TRANSINFO* tr, const char* text) : t(tr) { SetStatus(t, text); }
  ~StatusText() { SetStatus(t, ""); }
  StatusText(const StatusText&) = delete;
  StatusText& operator=(const StatusText&) = delete;
};
XFERTESTAPI WORD ReportErrors(TRANSINFO* t, WORD engineCode, WORD transferCode);
// The desktop's database session (asked of the owner window, else the default one).
XFERTESTAPI VNMSession* SessionOf(const TRANSINFO* t);
XFERTESTAPI WORD ResolveFileName(TRANSINFO* t, LPCSTR name, LPSTR out);
XFERTESTAPI WORD ResolveTableName(TRANSINFO* t, LPCSTR name, LPSTR out);
// A unique full name of a side table from the resource string `stringId` (a counter after
// the name part, name part and counter at most 8 characters, when the name is taken).
XFERTESTAPI WORD MakeSideTableName(TRANSINFO* t, LPSTR buffer, int size, UINT stringId);
// The owner of dialogs and message boxes.
inline HWND DialogOwnerOf(const TRANSINFO* t) { return t->DialogOwner ? t->DialogOwner : t->OwnerWindow; }
// Moves the records of the source cursor into the destination cursor (problems, key
// violations, the start row and the progress dialog as the record says).
XFERTESTAPI WORD BatchMove(TRANSINFO* t, hZqeCur src, hZqeCur dst, WORD fieldCount, const WORD* fieldMap);
bool PressesCancel(const MSG& msg, HWND cancel);
// The progress callback of the batch move (kind 23): 0 go on, 2 stop.
XFERTESTAPI DWORD WINAPI BatchMoveProgress(DWORD kind, ULONG_PTR client, void* data);

// ---- The buffered file ----------------------------------------------------------------------
constexpr DWORD kFileWindow = 16384;
struct BdtFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  BYTE* buffer = nullptr;
  LONG position = 0;
  LONG windowOffset = -1;
  DWORD dirty = 0;
  DWORD valid = 0;
};
XFERTESTAPI BdtFile* FileCreate(LPCSTR name, DWORD attributes);
XFERTESTAPI BdtFile* FileOpen(LPCSTR name, DWORD access);
XFERTESTAPI void FileClose(BdtFile* f);
XFERTESTAPI DWORD FileRead(BdtFile* f, void* buffer, DWORD count);
XFERTESTAPI DWORD FileWrite(BdtFile* f, const void* buffer, DWORD count);
XFERTESTAPI LONG FileSeek(BdtFile* f, LONG offset, int origin);
XFERTESTAPI LONG FileTell(BdtFile* f);
XFERTESTAPI void FileFlush(BdtFile* f);
XFERTESTAPI void FileZeroFill(BdtFile* f, DWORD count);

// ---- Text conversion --------------------------------------------------------------------------
// The record's TextCharSet beyond OEM (0) and ANSI (1): the text file is UTF-8.
constexpr LONG kTextUtf8 = 2;
// A conversion answers the number of characters the destination's code page cannot hold (each
// written as a stand-in); 0 when the text arrived whole.
typedef WORD (*TextConversion)(const char* source, char* dest, const void* langDriver);
XFERTESTAPI TextConversion ChooseTextConversion(bool tableAnsi, bool fileAnsi);
// Whether a language driver (by name) is an OEM one; a name the engine does not know is ANSI.
XFERTESTAPI bool IsOemDriver(const char* name);

// ---- Text layout analysis -------------------------------------------------------------------
struct NumberRead {
  int kind = 0;   // 5, 12, 6, 13 or 7
  int money = 0;  // 21 or 0
  int textLength = 0;
  int decimals = 0;
  double value = 0;
};
XFERTESTAPI WORD ReadNumber(const char* text, NumberRead* out, const TRANSINFO* t);
// Whether a text is wholly a number that gives the text back (the test a column's values pass
// to be guessed numeric), and that number.
XFERTESTAPI bool ReadsAsNumber(const char* text, NumberRead* out, const TRANSINFO* t);
// Within BdtExportPrintedText on this thread: whether a text value is to be written as the
// number it reads as. False outside it.
XFERTESTAPI bool PrintedTextNumber(const char* text, NumberRead* out);
// The four default formats the value tests use: date, time, logical and timestamp.
struct ScanFormats {
  WORD date = 0, time = 0, logical = 0, timestamp = 0;
};
XFERTESTAPI void FetchScanFormats(ScanFormats* f);
XFERTESTAPI void ClassifyValue(const TRANSINFO* t, const char* value, ZqeFieldDesc* d, const ScanFormats& f);
XFERTESTAPI void ResolveFieldTypes(const TRANSINFO* t, ZqeFieldDesc* fields, int count);
// The scans: the list is a fastmalloc block the caller frees (also after a failure).
XFERTESTAPI WORD ScanDelimited(TRANSINFO* t, ZqeFieldDesc** fields, int* count, LONG lineLimit);
XFERTESTAPI WORD GuessFixedColumns(TRANSINFO* t, ZqeFieldDesc** fields, int* count, LONG lineLimit);
XFERTESTAPI WORD ScanFixed(TRANSINFO* t, ZqeFieldDesc* fields, int count, LONG lineLimit);
// The best guess over a sample already read (the part of BdtBestGuessAscii after the file).
XFERTESTAPI LONG GuessTextLayout(TRANSINFO* t, const BYTE* sample, size_t size, bool full);
// The scans over bytes in memory, for the fuzz target: the delimited scan and the fixed-length
// guess and scan of a whole text.
XFERTESTAPI WORD ScanDelimitedBytes(TRANSINFO* t, const BYTE* data, size_t size, ZqeFieldDesc** fields, int* count,
                                    LONG lineLimit);
XFERTESTAPI WORD GuessFixedBytes(TRANSINFO* t, const BYTE* data, size_t size, ZqeFieldDesc** fields, int* count,
                                 LONG lineLimit = 0);
XFERTESTAPI WORD ScanFixedBytes(TRANSINFO* t, const BYTE* data, size_t size, ZqeFieldDesc* fields, int count,
                                LONG lineLimit = 0);

// Native and dBASE field codes (257 Alpha, 518 Float ...) as the engine's logical types.
XFERTESTAPI void ToEngineDesc(ZqeFieldDesc& d);
// Asks whether the file of the resource text `textId` may be replaced (false: Cancel).
XFERTESTAPI bool AskOverwrite(TRANSINFO* t, UINT textId);

// ---- The text engines --------------------------------------------------------------------------
// The driver type name of delimited text ("ASCIIDRV-d-s").
XFERTESTAPI std::string TextDriverName(const TRANSINFO* t);
WORD DelimitedImport(TRANSINFO* t);
WORD FixedImport(TRANSINFO* t);
WORD DelimitedExport(TRANSINFO* t);
WORD FixedExport(TRANSINFO* t);
WORD TableExport(TRANSINFO* t);
WORD TableImport(TRANSINFO* t);

}  // namespace xfer

namespace xfer {
// The destination fields of a table-to-table copy: the source's fields kept, converted or
// left out by the destination type, names cut and made unique; map[k] is the source field
// (from 1) of destination field k. 36673 when no field can be written.
XFERTESTAPI WORD BuildDestFields(TRANSINFO* t, const ZqeFieldDesc* source, int count, bool sourceNative, LONG destType,
                                 std::vector<ZqeFieldDesc>& out, std::vector<WORD>& map);
}  // namespace xfer
