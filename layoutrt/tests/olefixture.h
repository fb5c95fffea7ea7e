// OLE objects for the tests: a packed DIB of one colour, and an embedded object of a class
// without a server here, in the OLE 1 form after the storage header, presented by that DIB.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "vrplat/lebytes.h"

namespace oletest {
using Bytes = std::vector<std::uint8_t>;

// side x side pixels of one colour (24 bits, bottom up).
inline Bytes solidDib(std::uint8_t r, std::uint8_t g, std::uint8_t b, int side = 4) {
  const std::uint32_t row = std::uint32_t(side * 3 + 3) & ~3u;
  Bytes d(40 + row * std::uint32_t(side), 0);
  vrplat::le::Put32(d.data(), 40);
  vrplat::le::Put32(d.data() + 4, std::uint32_t(side));
  vrplat::le::Put32(d.data() + 8, std::uint32_t(side));
  vrplat::le::Put16(d.data() + 12, 1);
  vrplat::le::Put16(d.data() + 14, 24);
  vrplat::le::Put32(d.data() + 20, row * std::uint32_t(side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::uint8_t* p = d.data() + 40 + std::uint32_t(y) * row + 3 * std::uint32_t(x);
      p[0] = b, p[1] = g, p[2] = r;
    }
  return d;
}

// The object as the storage functions write it into a document stream: present, the header,
// then the OLE 1 form with its native data and the DIB presentation sized (cx, cy) HIMETRIC.
inline Bytes storedObject(const Bytes& dib, const char* cls = "Gauge.Control.2", std::int32_t cx = 2540,
                          std::int32_t cy = -2540) {
  Bytes b = {1, 0};
  b.resize(242, 0);
  auto text = [&](const char* t) {
    vrplat::le::Append32(b, std::uint32_t(std::strlen(t) + 1));
    b.insert(b.end(), t, t + std::strlen(t) + 1);
  };
  vrplat::le::Append32(b, 0x501);
  vrplat::le::Append32(b, 2);
  text(cls);
  text("");
  text("");
  vrplat::le::Append32(b, 3);
  b.insert(b.end(), {1, 2, 3});
  vrplat::le::Append32(b, 0x501);
  vrplat::le::Append32(b, 5);
  text("DIB");
  vrplat::le::Append32(b, std::uint32_t(cx));
  vrplat::le::Append32(b, std::uint32_t(cy));
  vrplat::le::Append32(b, std::uint32_t(dib.size()));
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}
}  // namespace oletest
