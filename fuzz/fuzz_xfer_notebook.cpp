// Fuzz target: notebook record streams read by the import and export library's range scan
// (pages, page names, styles, named ranges, extents), and the cell records of the stream
// proposing fields for native and dBASE tables as notebook and as worksheet cells.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* t = static_cast<TRANSINFO*>(fastmalloc(sizeof(TRANSINFO)));
  std::memset(t, 0, sizeof *t);
  t->FileType = 30;
  xfer::ScanBookBytes(t, data, size);
  BdtCleanUpLinkedList(nullptr, t);
  WORD* styles;
  std::memcpy(&styles, &t->StyleCodes, sizeof styles);
  // Every record as a cell of one column.
  ZqeFieldDesc d[4] = {};
  for (size_t at = 0; at + 4 <= size;) {
    const unsigned type = data[at] | data[at + 1] << 8, length = data[at + 2] | data[at + 3] << 8;
    if (at + 4 + length > size) break;
    std::vector<BYTE> body(data + at + 4, data + at + 4 + length);
    body.push_back(0);
    const char* text = reinterpret_cast<const char*>(body.data() + (length > 7 ? 7 : length));
    xfer::InferFieldType(type, body.data(), length, &d[0], true, 30, text, styles);
    xfer::InferFieldType(type, body.data(), length, &d[1], false, 30, text, styles);
    xfer::InferFieldType(type, body.data(), length, &d[2], true, 35, text, nullptr);
    xfer::InferFieldType(type, body.data(), length, &d[3], false, 28, text, nullptr);
    at += 4 + length;
  }
  fastfree(styles);
  fastfree(t);
  return 0;
}
