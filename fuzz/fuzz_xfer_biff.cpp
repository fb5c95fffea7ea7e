// Fuzz target: Excel files read by the import and export library. The first byte chooses how
// the rest is read (as a whole file, whose compound form gives its record stream, or as a
// BIFF5 or BIFF8 stream); the bytes are scanned for their sheets and named ranges.
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "coresvc/fastmem.h"
#include "excel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  LONG kind = 0;
  switch (data[0] & 3) {
    case 0: {
      // The compound-file library keeps parts of a damaged directory that it gives no way to
      // free when it refuses the file; they are not this reader's leaks.
      __lsan::ScopedDisabler outside;
      if (xfer::RecordStreamOf(bytes, &kind)) return 0;
      break;
    }
    case 1: kind = 43; break;
    case 2: kind = 44; break;
    default: break;
  }
  auto* t = static_cast<TRANSINFO*>(fastmalloc(sizeof(TRANSINFO)));
  std::memset(t, 0, sizeof *t);
  t->FileType = (data[0] & 4) ? 46 : 42;
  const BYTE* b = reinterpret_cast<const BYTE*>(bytes.data());
  xfer::ScanWorkbookBytes(t, b, bytes.size(), kind);
  BdtCleanUpLinkedList(nullptr, t);
  fastfree(t);
  return 0;
}
