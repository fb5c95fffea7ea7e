// Fuzz target: memo files of dBASE tables in both forms; a memo never reaches past the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first four bytes choose the block; the rest is the file.
  DWORD block = DWORD(data[0]) | DWORD(data[1]) << 8;
  bool four = data[2] & 1;
  std::string out;
  if (zqe::dbf::ReadMemoBytes(data + 4, size - 4, four, block, out) == ZQE_OK && out.size() > size) std::abort();
  return 0;
}
