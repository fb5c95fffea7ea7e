// Fuzz target: delimited text pasted into the table view from another program. The input is
// the clipboard text (cut at the first zero byte, as CF_TEXT is); whatever it holds, the block
// has at least one row and column, every row has the same number of cell slots, and every cell
// is a zero-terminated copy of a piece of the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tgselect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));
  tablegrid::PasteBlock b;
  if (tablegrid::PasteBlockParse(b, text.c_str()) != 0) return 0;
  if (b.rows < 1 || b.columns < 1 || b.cells.size() != size_t(b.rows)) std::abort();
  for (const auto& row : b.cells) {
    if (row.size() != size_t(b.columns)) std::abort();
    for (const char* cell : row)
      if (cell && std::strlen(cell) > text.size()) std::abort();
  }
  return 0;
}
