// Fuzz target: the frames of the conversation wire, as a peer's socket delivers them. The input
// is a run of frames, each read as the reader thread reads one (a header, then a body of the
// length the header gives); a frame that reads is written again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "win32/ddeml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (size - at >= vrplat::kDdeFrameHeader) {
    uint32_t kind = 0, transaction = 0, length = 0;
    if (!vrplat::ParseDdeHeader(data + at, &kind, &transaction, &length)) break;
    at += vrplat::kDdeFrameHeader;
    if (length > size - at) break;
    vrplat::DdeFrame frame;
    if (vrplat::ParseDdeBody(kind, transaction, data + at, length, &frame)) {
      std::string again = vrplat::WriteDdeFrame(frame);
      auto* p = reinterpret_cast<const uint8_t*>(again.data());
      uint32_t k2 = 0, t2 = 0, l2 = 0;
      vrplat::DdeFrame back;
      if (again.size() < vrplat::kDdeFrameHeader || !vrplat::ParseDdeHeader(p, &k2, &t2, &l2) ||
          !vrplat::ParseDdeBody(k2, t2, p + vrplat::kDdeFrameHeader, l2, &back) || back.a != frame.a ||
          back.b != frame.b || back.data != frame.data || back.flags != frame.flags || back.format != frame.format ||
          back.transaction != frame.transaction || back.kind != frame.kind)
        std::abort();
    }
    at += length;
  }
  return 0;
}
