// The spreadsheet services of the import and export library: the stream over plain and
// compound files, the Excel export, the workbook range scan and the conversion of a cell
// range of a worksheet or workbook into delimited text.
#pragma once
#include <string>

#include "xfer.h"

namespace xfer {

inline unsigned U16(const BYTE* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
inline DWORD U32(const BYTE* p) { return DWORD(U16(p)) | DWORD(U16(p + 2)) << 16; }

// The most sheet rows an Excel 3.0 worksheet takes.
constexpr DWORD kExcelMaxRows = 16384;

// The bytes of a spreadsheet's record stream: a plain file whole, or the "Book" stream (kind
// 43) or else the "Workbook" stream (kind 44) of a compound file (kind 0: a plain file). A
// transfer code: 36616 when neither the file nor a stream can be opened.
XFERTESTAPI WORD LoadSpreadsheet(const char* dosName, std::string& bytes, LONG* kind);
// The same over a file's bytes in memory (replaced by the stream's bytes).
XFERTESTAPI WORD RecordStreamOf(std::string& bytes, LONG* kind);

// The ranges of a workbook's record stream (the scan behind ExcelScanForRanges), over bytes
// in memory: sheet names into PageNames, the list into RangeList, the default range.
XFERTESTAPI WORD ScanWorkbookBytes(TRANSINFO* t, const BYTE* data, size_t size, LONG kind);

// The width of one character in 1/256 of a character cell, from the window's text metrics.
XFERTESTAPI DWORD ExcelWidthUnit(HWND owner);
XFERTESTAPI WORD ExcelWriteWorksheet(TRANSINFO* t);

// Column letters of a 0-based column (A .. Z, AA .. IV) and a cell text "Sheet!C12".
XFERTESTAPI std::string ExcelColumnLetters(unsigned column);
XFERTESTAPI std::string ExcelCellRefText(const char* sheet, unsigned row, unsigned column);
XFERTESTAPI WORD ScanExcelRanges(TRANSINFO* t);

// A cell range of the conversion: pages, rows and columns from 0, bounds included.
struct FilterRange {
  unsigned firstPage = 0, lastPage = 0, firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
};
// Reads a range text (A1..C5, A:A1..B:C5, A1:C5, a single cell); 36609 when it is not one.
XFERTESTAPI WORD ParseFilterRange(const char* text, FilterRange* out);
// Converts the range of the worksheet or workbook in memory into delimited text: fields
// separated by `separator`, texts enclosed in `delimiter` (0: none), lines ended by CR LF,
// zero bytes as spaces, dates in the given format (null: m/d/yyyy). A transfer code (36624
// for what is not a readable worksheet).
XFERTESTAPI WORD ConvertBiffBytes(const BYTE* data, size_t size, bool workbookStream, const FilterRange& range,
                                  char separator, char delimiter, char decimal, const ZqeDateFormat* dates,
                                  std::string& out);
// Spreadsheet imports: the range converted into a private temporary file imported as
// delimited text; the record's file, type and separator are put back afterwards.
WORD ConvertedImport(TRANSINFO* t);

}  // namespace xfer
