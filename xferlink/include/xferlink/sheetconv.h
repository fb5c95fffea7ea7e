// The record stream of an Excel file (plain, or a stream of a compound file), as the
// spreadsheet imports and scans read it.
#pragma once
#include <string>

#include "xferlink/xferlink.h"

namespace xfer {

// The bytes of a spreadsheet's record stream: a plain file whole, or the "Book" stream (kind
// 43) or else the "Workbook" stream (kind 44) of a compound file (kind 0: a plain file). A
// transfer code: 36616 when neither the file nor a stream can be opened.
XFERTESTAPI WORD LoadSpreadsheet(const char* dosName, std::string& bytes, LONG* kind);
// The same over a file's bytes in memory (replaced by the stream's bytes).
XFERTESTAPI WORD RecordStreamOf(std::string& bytes, LONG* kind);

}  // namespace xfer
