// The byte-code checker over module code from outside. Input: method count (1 byte), data-block
// size (4 bytes), import count (1 byte) and the imported entry indexes (4 bytes each), the
// method entry offsets (4 bytes each), then the code.
#include <cstdint>
#include <cstring>
#include <vector>

#include "kelexec/kelexec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  auto take = [&](void* out, std::size_t n) {
    if (size - at < n) return false;
    std::memcpy(out, data + at, n);
    at += n;
    return true;
  };
  std::uint8_t methods = 0, importCount = 0;
  std::uint32_t dataSize = 0;
  if (!take(&methods, 1) || !take(&dataSize, 4) || !take(&importCount, 1)) return 0;
  std::vector<std::uint32_t> imports(importCount), starts(methods % 9);
  for (auto& i : imports)
    if (!take(&i, 4)) return 0;
  for (auto& s : starts)
    if (!take(&s, 4)) return 0;
  std::vector<std::uint8_t> code(data + at, data + size);
  if (code.empty()) code.push_back(0);
  kelexec::kelCheckCode(code.data(), std::uint32_t(size - at), starts.data(), int(starts.size()), dataSize,
                        imports.data(), int(imports.size()));
  return 0;
}
