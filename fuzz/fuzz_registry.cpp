// Fuzz target: the registry file's reader. The first byte chooses: bit 0 set, the input is
// taken as a whole file; clear, the input is the file's body and the target ends it with a
// true end line (record count from the first byte's other bits, and the body's CRC-32), so
// that the lines behind the checksum are read too. A file that reads must write back to a
// text that reads to the same tree, and writing that again gives the same text.
#include <cstdint>
#include <cstdio>
#include <string>

#include "regstore.h"

namespace {

uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

size_t CountRecords(const std::string& body) {
  size_t records = 0;
  size_t pos = 0;
  while (pos < body.size()) {
    size_t nl = body.find('\n', pos);
    if (nl == std::string::npos) nl = body.size();
    if (body.compare(pos, 4, "key ") == 0 || body.compare(pos, 6, "value ") == 0) ++records;
    pos = nl + 1;
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  if (!(bytes[0] & 1)) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    size_t records = CountRecords(text);
    if (bytes[0] & 2) records += bytes[0] >> 2;  // a count that does not match
    char end[64];
    std::snprintf(end, sizeof end, "end %zu %08X\n", records, static_cast<unsigned>(Crc32(text)));
    text += end;
  }
  vrreg::Tree tree;
  std::string error;
  if (!vrreg::ReadTree(text, tree, error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  std::string written = vrreg::WriteTree(tree);
  vrreg::Tree again;
  if (!vrreg::ReadTree(written, again, error)) __builtin_trap();
  if (vrreg::WriteTree(again) != written) __builtin_trap();
  return 0;
}
