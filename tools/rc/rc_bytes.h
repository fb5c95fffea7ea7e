// Little-endian byte output, written field by field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vrplat/lebytes.h"

namespace vrrc {

// Appends little-endian fields to a growing vector; callers move the finished bytes out through
// Data().
class ByteWriter {
 public:
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) { vrplat::le::Append16(bytes_, static_cast<uint16_t>(v & 0xFFFF)); }
  void U32(uint32_t v) { vrplat::le::Append32(bytes_, v); }
  // UTF-16 text followed by a zero unit.
  void Text(const std::u16string& s) {
    for (char16_t c : s) U16(c);
    U16(0);
  }
  void Bytes(const uint8_t* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  void Bytes(const std::vector<uint8_t>& v) { Bytes(v.data(), v.size()); }
  // Pads with zeros counted from the start of this buffer: 5 bytes aligned to 4 become 8, and 8
  // stay 8.
  void Align(size_t to) {
    while (bytes_.size() % to) bytes_.push_back(0);
  }
  // Overwrites two bytes already written, so at + 2 must not exceed Size().
  void Put16At(size_t at, uint32_t v) { vrplat::le::Put16(&bytes_[at], static_cast<uint16_t>(v & 0xFFFF)); }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t>& Data() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace vrrc
