// The conversation wire of the exchange layer: frames of a fixed header and a body of counted
// fields, read with every length checked against the bytes received.
#include <cstring>

#include "vrplat/lebytes.h"
#include "win32/ddeml.h"

namespace vrplat {
namespace {

// Stored low byte first, so the bytes on the wire are 56 44 44 45, which read "VDDE".
constexpr uint32_t kMagic = 0x45444456;  // "VDDE"

void PutU32(std::string& out, uint32_t v) { le::Append32(out, v); }
uint32_t GetU32(const uint8_t* p) { return le::Get32(p); }

struct Reader {
  const uint8_t* p;
  size_t left;
  // Checks the length before reading and changes nothing when fewer than 4 bytes are left.
  bool u32(uint32_t* v) {
    if (left < 4) return false;
    *v = GetU32(p);
    p += 4;
    left -= 4;
    return true;
  }
  bool counted(std::string* out, uint32_t limit) {
    uint32_t n = 0;
    // The count is compared with the field's limit and with the bytes left before it is used, so
    // the pointer stays inside the body.
    if (!u32(&n) || n > limit || n > left) return false;
    out->assign(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return true;
  }
};

}  // namespace

// Needs 16 readable bytes. With a wrong magic the results are not written; with a bad kind or
// length they are, so callers must go by the return value.
bool ParseDdeHeader(const uint8_t* header, uint32_t* kind, uint32_t* transaction, uint32_t* bodyLength) {
  if (GetU32(header) != kMagic) return false;
  *kind = GetU32(header + 4);
  *transaction = GetU32(header + 8);
  *bodyLength = GetU32(header + 12);
  return *kind >= uint32_t(DdeFrameKind::Connect) && *kind <= uint32_t(DdeFrameKind::Unregister) &&
         *bodyLength <= kDdeMaxBody;
}

bool ParseDdeBody(uint32_t kind, uint32_t transaction, const uint8_t* body, size_t size, DdeFrame* out) {
  Reader r{body, size};
  DdeFrame f;
  f.kind = DdeFrameKind(kind);
  f.transaction = transaction;
  // The fields are read in the order WriteDdeFrame puts them. Bytes left over fail the frame too,
  // and out stays unchanged on failure.
  if (!r.u32(&f.format) || !r.u32(&f.flags) || !r.counted(&f.a, kDdeMaxText) || !r.counted(&f.b, kDdeMaxText) ||
      !r.counted(&f.data, kDdeMaxBody) || r.left != 0)
    return false;
  // Texts are names: no zero inside.
  if (f.a.find('\0') != std::string::npos || f.b.find('\0') != std::string::npos) return false;
  *out = std::move(f);
  return true;
}

std::string WriteDdeFrame(const DdeFrame& f) {
  // Built first because the header carries its size.
  std::string body;
  PutU32(body, f.format);
  PutU32(body, f.flags);
  PutU32(body, uint32_t(f.a.size()));
  body += f.a;
  PutU32(body, uint32_t(f.b.size()));
  body += f.b;
  PutU32(body, uint32_t(f.data.size()));
  body += f.data;
  std::string out;
  PutU32(out, kMagic);
  PutU32(out, uint32_t(f.kind));
  PutU32(out, f.transaction);
  PutU32(out, uint32_t(body.size()));
  return out + body;
}

}  // namespace vrplat
