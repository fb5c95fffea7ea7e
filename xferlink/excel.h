// The spreadsheet services of the import and export library: the stream over plain and
// compound files, the Excel export, the workbook range scan and the conversion of a cell
// range of a worksheet or workbook into delimited text.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "xfer.h"
#include "maker/sklk110.h"
#include "xferlink/sheetconv.h"
#include "vrplat/lebytes.h"

namespace xfer {

inline unsigned U16(const BYTE* p) { return vrplat::le::Get16(p); }
inline DWORD U32(const BYTE* p) { return vrplat::le::Get32(p); }

// The most sheet rows an Excel 3.0 worksheet takes.
constexpr DWORD kExcelMaxRows = 16384;

// The ranges of a workbook's record stream (the scan behind ExcelScanForRanges), over bytes
// in memory: sheet names into PageNames, the list into RangeList, the default range.
XFERTESTAPI WORD ScanWorkbookBytes(TRANSINFO* t, const BYTE* data, size_t size, LONG kind);

// The width of one character in 1/256 of a character cell, from the window's text metrics.
XFERTESTAPI DWORD ExcelWidthUnit(HWND owner);
XFERTESTAPI WORD ExcelWriteWorksheet(TRANSINFO* t);
// The export, under the progress dialog when the record asks for progress.
WORD ExcelExport(TRANSINFO* t);

// Column letters of a 0-based column (A .. Z, AA .. IV) and a cell text "Sheet!C12".
XFERTESTAPI std::string ExcelColumnLetters(unsigned column);
XFERTESTAPI std::string ExcelCellRefText(const char* sheet, unsigned row, unsigned column);
XFERTESTAPI WORD ScanExcelRanges(TRANSINFO* t);


// The conversion filters' range list of a spreadsheet of the conversion kind (1020 Excel, 845
// notebooks) as the record's RangeList: the whole ("<Spreadsheet>") and each page
// ("<Spreadsheet A >"), in the filters' range notation.
WORD ScanSpreadsheetRanges(TRANSINFO* t, WORD kind);
// Converts the range SSFromCell..SSToCell of FileName into the delimited text file `outName`
// through the filters.
WORD ConvertSpreadsheetToText(TRANSINFO* t, const char* outName, WORD kind);
// Converts a whole file through the filters.
WORD ConvertWholeFile(LPCSTR source, WORD sourceKind, LPCSTR dest, WORD destKind);
// A range text in the filters' block (the source's pages from the first entry of `entries`,
// none when null): the text is left cut at its first comma, in upper case, a single cell
// doubled; 36609 when it is not a range.
XFERTESTAPI WORD ParseFilterRange(std::string& text, const WcvtSsname* entries, WcvtBlock* out);
// The range text of a block list up to its last block (A1:B5, or A:A1..B:B5 when the source
// has pages), in a buffer that the next call overwrites.
XFERTESTAPI const char* FormatFilterRange(const WcvtBlock* blocks, const WcvtSsname* entries);
// Spreadsheet imports: the range converted into a private temporary file imported as
// delimited text; the record's file, type and separator are put back afterwards.
WORD ConvertedImport(TRANSINFO* t);

}  // namespace xfer
