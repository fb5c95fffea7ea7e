// Fuzz target: token streams handed to the notebook writer driver by a conversion host. Each
// token is a code, a sub-code and a data block of the largest layout a token has (the cell
// data), filled from the input; text tokens take a count and that many characters.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fakehost.h"
#include "tabrillexport/wcvt.h"

namespace {

constexpr size_t kData = 1100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fakehost::Host host;
  fakehost::gHost = &host;
  WcvtServices s = fakehost::Services();
  WcvtDriverRecord driver{};
  driver.targetRevision = size && (data[0] & 1) ? 841 : 842;
  WcvtConversion c{};
  c.driver = &driver;
  c.services = &s;
  uint32_t out = 0;
  fakehost::OpenStream(&out, 0, 0);
  c.output = out;
  if (WcvtDrvrInitTo(&c) == 0) {
    std::vector<uint8_t> block(kData);
    size_t at = 1;
    while (at + 2 <= size) {
      WcvtToken token{data[at], data[at + 1], 0, block.data()};
      at += 2;
      std::memset(block.data(), 0, block.size());
      if (token.code == 0) {
        const size_t count = at < size ? data[at++] : 0;
        const size_t bytes = std::min(count * 2, std::min(size - at, kData));
        std::memcpy(block.data(), data + at, bytes);
        token.count = uint16_t(bytes / 2);
        at += bytes;
      } else {
        // The data: a length byte and that many bytes from the data's start; 255 fills the
        // whole block (the offsets of the table and cell layouts).
        const size_t n = at < size ? data[at++] : 0;
        const size_t take = std::min(n == 255 ? kData : n, size - at);
        std::memcpy(block.data(), data + at, take);
        at += take;
      }
      c.token = &token;
      driver.tokenHandler(&c);
    }
    driver.finishHandler(&c);
  }
  fakehost::gHost = nullptr;
  return 0;
}
