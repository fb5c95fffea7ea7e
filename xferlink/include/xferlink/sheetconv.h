// Spreadsheet files read as delimited text: the record stream of an Excel file (plain, or a
// stream of a compound file) and the conversion of a cell range of it into delimited text,
// as the spreadsheet imports use them.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "xferlink/xferlink.h"
#include "zqe/zqe.h"

namespace xfer {

// The bytes of a spreadsheet's record stream: a plain file whole, or the "Book" stream (kind
// 43) or else the "Workbook" stream (kind 44) of a compound file (kind 0: a plain file). A
// transfer code: 36616 when neither the file nor a stream can be opened.
XFERTESTAPI WORD LoadSpreadsheet(const char* dosName, std::string& bytes, LONG* kind);
// The same over a file's bytes in memory (replaced by the stream's bytes).
XFERTESTAPI WORD RecordStreamOf(std::string& bytes, LONG* kind);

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

// The cells of a conversion's range and their delimited text: texts enclosed in the
// delimiter (doubled inside, zero bytes as spaces), numbers in their shortest form or as dates
// in the given format, one line per row up to the last used one.
struct XFERTESTAPI CellGrid {
  using Row = std::vector<std::string>;
  FilterRange range;
  char delimiter = '"', decimal = '.';
  ZqeDateFormat date{};
  std::map<unsigned, std::vector<Row>> cells;
  std::string Quote(std::string s) const;
  std::string NumberText(double v, bool isDate) const;
  void Put(int page, unsigned row, unsigned col, const std::string& text);
  std::string Lines(char separator) const;
};

// The cells of a notebook's records (the conversion kind 845) in the grid's range; 36613 for a
// file that does not start as a notebook.
XFERTESTAPI WORD NotebookCells(const std::string& bytes, CellGrid& g);

}  // namespace xfer
