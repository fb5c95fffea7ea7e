// Fuzz target: worksheet files (.wks, .wk1, .wkt, .wt1) read by the import and export
// library's range scan. The first byte chooses the file type (the .wt1 layout of names
// differs); the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/fastmem.h"
#include "sheet.h"
#include "vrplat/hostpath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const LONG kTypes[4] = {34, 35, 27, 28};
  char name[] = "/tmp/fuzzsheetXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return 0;
  const bool written = write(fd, data + 1, size - 1) == ssize_t(size - 1);
  close(fd);
  if (written) {
    auto* t = static_cast<TRANSINFO*>(fastmalloc(sizeof(TRANSINFO)));
    std::memset(t, 0, sizeof *t);
    t->FileType = kTypes[data[0] & 3];
    xfer::ScanSheetFile(t, vrplat::DosPathOf(name).c_str());
    BdtCleanUpLinkedList(nullptr, t);
    fastfree(t);
  }
  unlink(name);
  return 0;
}
