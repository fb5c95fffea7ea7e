// Fuzz target: the header of a dBASE table file, and the key expressions of an index over
// the fields it declares. Every field lies inside the record; a key's text has its length.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  zqe::dbf::Header h;
  if (zqe::dbf::ParseHeader(data, size, size, h) != ZQE_OK) return 0;
  for (auto& f : h.fields)
    if (f.offset + f.length > h.recordLength) std::abort();
  if (h.headerLength + uint64_t(h.count) * h.recordLength > size) std::abort();
  // The bytes after the header as a key expression over its fields, and a record of them.
  std::string text(reinterpret_cast<const char*>(data) + h.headerLength, std::min<size_t>(size - h.headerLength, 200));
  zqe::dbf::KeyExpr k;
  if (!zqe::dbf::ParseKey(text, h, k)) return 0;
  std::string rec(h.recordLength, ' ');
  if (h.count) rec.assign(reinterpret_cast<const char*>(data) + h.headerLength, h.recordLength);
  zqe::dbf::KeyValue v = zqe::dbf::EvalKey(k, h, reinterpret_cast<const BYTE*>(rec.data()));
  if (k.type == 'C' && v.text.size() != size_t(k.length)) std::abort();
  return 0;
}
