// The chart stream: the persisted chart record as a delta against the default record,
// compressed with LZW (codes of 9 to 12 bits, most significant bit first), the fill-effect
// record, and the extended records of what the persisted record does not hold.
#include <cstring>
#include <memory>
#include <new>

#include "engine.h"
#include "persist.h"

namespace {

constexpr int kClear = 256, kEnd = 257, kFirst = 258, kLimit = 4094;

struct BitWriter {
  uint8_t* out;
  size_t bits = 0;
  void put(int code, int width) {
    for (int b = width - 1; b >= 0; b--) {
      size_t byte = bits >> 3;
      if ((bits & 7) == 0) out[byte] = 0;
      if ((code >> b) & 1) out[byte] |= uint8_t(0x80 >> (bits & 7));
      bits++;
    }
  }
  size_t bytes() const { return (bits + 7) >> 3; }
};

struct BitReader {
  const uint8_t* in;
  size_t n, bits = 0;
  // -1 when the bytes are used up.
  int get(int width) {
    if (bits + width > n * 8) return -1;
    int code = 0;
    for (int b = 0; b < width; b++, bits++) code = (code << 1) | ((in[bits >> 3] >> (7 - (bits & 7))) & 1);
    return code;
  }
};

// The delta record: D XOR P over the first 3176 words, the last byte D's, the reserved words
// and the data reference zero.
void makeDelta(const uint8_t* p, const uint8_t* d, uint8_t* s) {
  for (size_t i = 0; i < 6352; i++) s[i] = p[i] ^ d[i];
  s[6352] = d[6352];
  memset(s + 8, 0, 4);
  memset(s + 2470, 0, 4);
  memset(s + 2494, 0, 32);
}

}  // namespace

size_t gkLzwEncode(const uint8_t* in, size_t n, uint8_t* out) {
  if (n == 0) return 0;
  // Dictionary as a tree: first child and next sibling of each code, and the code's byte.
  static thread_local int16_t child[4096], sibling[4096];
  static thread_local uint8_t value[4096];
  BitWriter w{out};
  int width = 9, limit = 511, next = kFirst;
  auto startBlock = [&] {
    for (int i = 0; i < 4096; i++) child[i] = sibling[i] = -1;
    next = kFirst;
    w.put(kClear, width);
    width = 9;
    limit = 511;
  };
  int prefix = in[0];
  startBlock();
  for (size_t i = 1; i < n; i++) {
    uint8_t c = in[i];
    if (next == kLimit) {
      w.put(prefix, width);
      prefix = c;
      startBlock();
      continue;
    }
    int k = child[prefix];
    while (k != -1 && value[k] != c) k = sibling[k];
    if (k != -1) {
      prefix = k;
      continue;
    }
    w.put(prefix, width);
    value[next] = c;
    child[next] = -1;
    sibling[next] = child[prefix];
    child[prefix] = int16_t(next);
    next++;
    if (next > limit) {
      width++;
      limit = 2 * limit + 1;
    }
    prefix = c;
  }
  w.put(prefix, width);
  next++;
  if (next > limit) {
    width++;
    limit = 2 * limit + 1;
  }
  w.put(kEnd, width);
  return w.bytes();
}

size_t gkLzwDecode(const uint8_t* in, size_t n, uint8_t* out, size_t capacity) {
  static thread_local uint16_t prefixOf[4096];
  static thread_local uint8_t byteOf[4096];
  uint8_t stack[4000];
  BitReader r{in, n};
  size_t written = 0;
  int width = 9, limit = 511, next = kFirst, old = -1, first = 0;
  int k = r.get(width);
  while (k >= 0 && k != kEnd) {
    if (k == kClear) {
      width = 9;
      limit = 511;
      old = r.get(width);
      if (old < 0 || old == kEnd || old >= 256) break;
      if (written < capacity) out[written++] = uint8_t(old);
      first = old;
      k = r.get(width);
      if (k < 0 || k == kEnd) break;
      next = kFirst;
      if (k == kClear) continue;
    }
    if (old < 0 || k > next || k == kEnd) break;  // no clear first, or a code past the dictionary
    // Unwind the string of k (or of old followed by its first byte) onto the stack.
    int depth = 0;
    int code = k;
    if (k >= next) {
      stack[depth++] = uint8_t(first);
      code = old;
    }
    bool bad = false;
    while (code >= kFirst) {
      if (depth >= int(sizeof stack) || code >= next) {
        bad = true;
        break;
      }
      stack[depth++] = byteOf[code];
      code = prefixOf[code];
    }
    if (bad || code >= 256 || depth >= int(sizeof stack)) break;
    stack[depth++] = uint8_t(code);
    first = code;
    if (written + depth <= capacity) {
      while (depth > 0) out[written++] = stack[--depth];
    }
    if (next >= 4096) break;  // the dictionary would grow past its last code
    prefixOf[next] = uint16_t(old < next ? old : next - 1);
    byteOf[next] = uint8_t(first);
    next++;
    if (next == limit && width < 12) {
      width++;
      limit = 2 * limit + 1;
    }
    old = k;
    k = r.get(width);
  }
  return written;
}

int chartSave(GKStreamWriter writer, GraphRec* g) {
  if (!writer || !g) return 0;
  std::unique_ptr<GraphRec_1> p(new (std::nothrow) GraphRec_1), d(new (std::nothrow) GraphRec_1);
  std::unique_ptr<uint8_t[]> delta(new (std::nothrow) uint8_t[sizeof(GraphRec_1)]);
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[sizeof(GraphRec_1) * 3 / 2 + 3]);
  if (!p || !d || !delta || !out) return 0;
  gkExportChart(g, p.get());
  gkDefaultRecord(d.get());
  makeDelta(reinterpret_cast<uint8_t*>(p.get()), reinterpret_cast<uint8_t*>(d.get()), delta.get());
  size_t n = gkLzwEncode(delta.get(), sizeof(GraphRec_1), out.get());
  if (n > sizeof(GraphRec_1)) {
    OutputDebugStringA("graphkit: n <= sizeof(GRAPHREC_1)\n");
    return 0;
  }
  writer(0, uint16_t(n), out.get());
  // Record 1: the device's fill-effect record of every handle that has one, back to back. This
  // system's device reports size 0 for every handle, so the record is empty.
  OVDriverForQC& device = g->driver ? *g->driver : g->ownDriver;
  uint16_t* handles[N_HSFXS];
  getpHSFXs(g, handles);
  size_t effects = 0;
  for (uint16_t* h : handles)
    if (*h) effects += size_t(device.qcGetSFXSize(*h));
  writer(1, uint16_t(effects), out.get());
  return 1;
}

int chartLoad(GKStreamReader reader, GraphRec* g) {
  if (!reader || !g) return 0;
  uint16_t tag = 0, length = sizeof(GraphRec_1);
  const void* bytes = reader(&tag, &length, nullptr);
  if (!bytes || tag != 0) return 0;
  std::unique_ptr<GraphRec_1> p(new (std::nothrow) GraphRec_1), d(new (std::nothrow) GraphRec_1);
  if (!p || !d) return 0;
  memset(p.get(), 0, sizeof *p);
  uint8_t* pb = reinterpret_cast<uint8_t*>(p.get());
  gkLzwDecode(static_cast<const uint8_t*>(bytes), length, pb, sizeof(GraphRec_1));
  gkDefaultRecord(d.get());
  const uint8_t* db = reinterpret_cast<const uint8_t*>(d.get());
  for (size_t i = 0; i < 6352; i++) pb[i] ^= db[i];
  gkImportChart(g, p.get());
  tag = 0;
  length = 0;
  bytes = reader(&tag, &length, nullptr);
  // Not built: fill-effect records in record 1 (another device's); this system's device makes
  // none, and the handles of the chart keep their stored values.
  return bytes && tag == 1 ? 1 : 0;
}

int chartExtSave(GKStreamWriter writer, GraphRec* g) {
  if (!writer || !g) return 0;
  uint8_t rec[26] = {};
  uint32_t axisBits = 0, frameBits = 0;
  uint16_t units = 0;
  for (int k = 0; k < 4; k++) {
    if (g->axis(k)->axisFlags2 & 8) axisBits |= 1u << k;
    units |= uint16_t((g->axis(k)->unitsPosition & 3) << (2 * k));
  }
  if (g->plotFrame.frameFlags & 32) frameBits |= 1;
  if (g->background.drawBackground) frameBits |= 2;
  int32_t type = g->type;
  memcpy(rec, &type, 4);
  memcpy(rec + 4, &axisBits, 4);
  memcpy(rec + 8, &units, 2);
  memcpy(rec + 10, &frameBits, 4);
  int32_t bars[3] = {g->bar.w14, g->bar.w18, g->bar.w22};
  memcpy(rec + 14, bars, 12);
  writer(2, 26, rec);
  uint8_t markers[16];
  for (int i = 0; i < 16; i++) markers[i] = (g->markers[i].flags & 1) ? 1 : 0;
  writer(0x2001, 16, markers);
  writer(0xFFFF, 0, markers);
  return 1;
}

int chartExtLoad(GKStreamReader reader, GraphRec* g) {
  if (!reader || !g) return 0;
  uint16_t tag = 0, length = 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(reader(&tag, &length, nullptr));
  if (!bytes) return 0;
  if (tag == 2) {
    if (length < 26) return 0;
    int32_t type;
    uint32_t axisBits, frameBits;
    uint16_t units;
    memcpy(&type, bytes, 4);
    memcpy(&axisBits, bytes + 4, 4);
    memcpy(&units, bytes + 8, 2);
    memcpy(&frameBits, bytes + 10, 4);
    g->setType(type);
    for (int k = 0; k < 4; k++) {
      VALUEAXIS* a = g->axis(k);
      a->axisFlags2 = (axisBits >> k) & 1 ? a->axisFlags2 | 8u : a->axisFlags2 & ~8u;
      a->unitsPosition = (units >> (2 * k)) & 3;
    }
    g->plotFrame.frameFlags = (frameBits & 1) ? g->plotFrame.frameFlags | 32u : g->plotFrame.frameFlags & ~32u;
    g->background.drawBackground = (frameBits >> 1) & 1;
    int32_t bars[3];
    memcpy(bars, bytes + 14, 12);
    g->bar.w14 = bars[0];
    g->bar.w18 = bars[1];
    g->bar.w22 = bars[2];
  } else if (tag == 0x2001) {
    for (int i = 0; i < length && i < 16; i++)
      g->markers[i].flags = bytes[i] ? g->markers[i].flags | 1u : g->markers[i].flags & ~1u;
  }
  return 1;
}
