// Fuzz target: spreadsheet files read by the conversion filters. The first byte chooses the
// reader (bit 0 and 1: the whole file as an Excel file, whose compound form gives its record
// stream, a BIFF5 or BIFF8 stream, or notebook records) and the cell range; the cells of the
// range are turned into delimited text.
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <string>

#include "maker/sklk110.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  sklk::CellGrid g;
  g.range.firstPage = (data[0] >> 2) & 1;
  g.range.lastPage = (data[0] >> 3) & 3;
  g.range.lastRow = (data[0] & 0x20) ? 65535 : 20;
  g.range.lastCol = (data[0] & 0x40) ? 255 : 5;
  g.quote = (data[0] & 0x80) ? '"' : 0;
  LONG kind = 0;
  switch (data[0] & 3) {
    case 0: {
      // The compound-file library keeps parts of a damaged directory that it gives no way to
      // free when it refuses the file; they are not this reader's leaks.
      __lsan::ScopedDisabler outside;
      if (!sklk::ExcelRecordStream(bytes, &kind)) return 0;
      break;
    }
    case 1: kind = 43; break;
    case 2: kind = 44; break;
    default: sklk::NotebookCells(bytes, g); return 0;
  }
  sklk::ExcelCells(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), kind != 0, g);
  g.Lines(7);
  return 0;
}
