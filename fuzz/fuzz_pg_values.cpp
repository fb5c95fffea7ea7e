// Fuzz target: the server driver's reading of the values of a server's answer. The first byte
// chooses the field's type, the second its size and the third whether the column is a binary
// one; the rest is the value's text as the server sends it. What is read must stand in the
// field: bytes within a bytes field's size, a text of the length given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pgsql.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const WORD kTypes[] = {ZQE_FLD_ALPHA,     ZQE_FLD_NUMBER, ZQE_FLD_DATE,    ZQE_FLD_SHORT,
                                ZQE_FLD_LONG,      ZQE_FLD_BCD,    ZQE_FLD_BLOB,    ZQE_FLD_LOGICAL,
                                ZQE_FLD_TIMESTAMP, ZQE_FLD_TIME,   ZQE_FLD_BYTES,   ZQE_FLD_VARBYTES,
                                ZQE_FLD_UNKNOWN,   ZQE_FLD_ULONG,  ZQE_FLD_USHORT,  ZQE_FLD_FLOATIEEE};
  ZqeFieldDesc d{};
  d.type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
  d.units1 = SHORT(data[1]);
  const bool binary = data[2] & 1;
  // libpq's values end in a zero byte; the length is the value's own.
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  zqe::ServerValue v;
  const zqe::ServerValueRead r = zqe::ReadServerValue(d, binary, text.c_str(), text.size(), v);
  if (r == zqe::ServerValueRead::Ok && v.kind == zqe::ServerValue::Bytes &&
      (d.type == ZQE_FLD_BYTES || d.type == ZQE_FLD_VARBYTES) && v.bytes.size() > size_t(d.units1))
    std::abort();
  if (r == zqe::ServerValueRead::Ok && v.kind == zqe::ServerValue::Text && v.bytes.size() != text.size()) std::abort();
  return 0;
}
