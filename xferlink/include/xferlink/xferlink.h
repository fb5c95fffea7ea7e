// The import and export library: the exported transfer functions that the script run time
// and the desktop call with one transfer record per job.
#pragma once
#include <windows.h>

#include "coresvc/transinfo.h"

#define XFERAPI extern "C" __attribute__((visibility("default")))
#define XFERTESTAPI __attribute__((visibility("default")))

// Error codes of the transfers (category 143); the text of each is the resource string of
// the same id.
enum : WORD {
  BDTERR_NOMEMORY = 33025,
  BDTERR_INTERNAL = 33026,
  BDTERR_CANTOPENFILE = 36616,
  BDTERR_READFILE = 36624,
  BDTERR_OPENDB = 36626,
  BDTERR_CREATETABLE = 36628,
  BDTERR_OPENTABLE = 36629,
  BDTERR_FIELDDESCS = 36632,
  BDTERR_TABLEPROPS = 36633,
  BDTERR_GETFIELD = 36640,
  BDTERR_NEXTRECORD = 36642,
  BDTERR_SETTOTOP = 36644,
  BDTERR_RECCOUNT = 36645,
  BDTERR_INITRECORD = 36646,
  BDTERR_TABLENAME = 36649,
  BDTERR_FILENAME = 36656,
  BDTERR_IMPORTSPEC = 36657,
  BDTERR_EXPORTSPEC = 36658,
  BDTERR_SPARSE = 36661,
  BDTERR_CANCELED = 36664,
  BDTERR_CANTPARSE = 36666,
  BDTERR_NOFIELDS = 36673,
  BDTERR_NOTSHEET = 36674,
  BDTERR_NOIMPORT = 36675,
  BDTERR_NOEXPORT = 36676,
  BDTERR_BADSIGN = 36688,
  BDTERR_MULTISIGN = 36689,
  BDTERR_NODIGITS = 36690,
  BDTERR_EXPONENT = 36691,
  BDTERR_EXTRACHARS = 36692,
  BDTERR_FIELDSPEC = 36701,
  BDTERR_VANDRELTYPE = 36702,
  BDTERR_DBASETYPE = 36703,
  BDTERR_SPECFIELD = 36704,
};

// The record.
XFERAPI LONG BdtInitializeStructure(HWND window, TRANSINFO** out, LONG scriptFlag);
XFERAPI LONG BdtCopyStructure(HWND window, TRANSINFO** out, const TRANSINFO* source);
XFERAPI TRANSINFO** BdtFreeStructure(TRANSINFO** record);

// The jobs.
XFERAPI LONG BdtDoImportEngine(TRANSINFO* t);
XFERAPI LONG BdtDoExportEngine(TRANSINFO* t);
// The export of a table that holds a document's printed lines as text (the conversion of a
// published document into a spreadsheet): as BdtDoExportEngine, but a text value that reads
// wholly as a number, as the text import reads one, is written as that number.
XFERTESTAPI LONG BdtExportPrintedText(TRANSINFO* t);
XFERAPI LONG BdtScanForFields(TRANSINFO* t, LONG lines, LONG unused, LONG options);
XFERAPI LONG BdtScanForRanges(TRANSINFO* t);
XFERAPI LONG BdtSetRangeText(TRANSINFO* t, LPCSTR text);
XFERAPI LONG BdtGetRangeText(LPSTR buffer, LONG size, const TRANSINFO* t);
XFERAPI LONG BdtBestGuessAscii(TRANSINFO* t);
// The conversion of spreadsheets into delimited text (kind 1020: Excel): its range list, and a
// range converted into a delimited text file.
XFERAPI WORD WINAPI VdlScanSpreadSheetRanges(TRANSINFO* t, WORD kind);
XFERAPI WORD WINAPI VdlCvtSpreadSheetIntoDelimtedTextFile(TRANSINFO* t, LPCSTR outName, WORD kind);
XFERAPI WORD WINAPI VdlConvertFile(LPCSTR source, WORD sourceKind, LPCSTR dest, WORD destKind);
// The sheets, defined names and used area of an Excel workbook as its named ranges.
XFERAPI LONG ExcelScanForRanges(TRANSINFO* t);

// File types.
XFERAPI LONG BdtFileTypeFromName(LPCSTR name);
XFERAPI LONG BdtFileTypeByName(TRANSINFO* t);
XFERAPI LPCSTR BdtFileExtFromType(LONG type);
XFERAPI LONG BdtIsTableType(LONG type);
XFERAPI LONG BdtIsVandrelType(LONG type);
XFERAPI LONG BdtIsdBaseType(LONG type);
XFERAPI LONG BdtIsDestType(LONG type);
XFERAPI LONG BdtIsFileExtValid(LPCSTR name, LONG type);

// Progress.
XFERAPI WORD BdtYielder(TRANSINFO* t);
XFERAPI DWORD BdtYielderPhase(TRANSINFO* t, DWORD stringId, LONG showThermometer);
XFERAPI void BdtCleanUpLinkedList(HWND window, TRANSINFO* t);

// The module entry of the desktop.
XFERAPI LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam);
