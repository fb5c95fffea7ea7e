// Fuzz target: a chart loaded from its stream. The input is a run of records, each a 16-bit
// tag, a 16-bit length and that many bytes (a short tail is the last record as it stands);
// the first record goes to the chart record's loader, the rest to the extended loader. Each
// record is handed over in a heap block of exactly its length, so a read past it is a fault.
// The loaded chart is then saved again; a saved chart must load back. It is
// not drawn: the font library keeps memory it never frees, which the leak check would report.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphkit/graphkit.h"

namespace {

std::vector<std::vector<uint8_t>> records;
std::vector<uint16_t> tags;
size_t next = 0;

const void* reader(uint16_t* tag, uint16_t* length, void*) {
  if (next >= records.size()) return nullptr;
  *tag = tags[next];
  *length = uint16_t(records[next].size());
  std::vector<uint8_t>& r = records[next++];
  static const uint8_t empty = 0;
  return r.empty() ? &empty : r.data();
}

int writer(uint16_t tag, uint16_t length, const void* bytes) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  records.emplace_back(b, b + length);
  tags.push_back(tag);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  records.clear();
  tags.clear();
  next = 0;
  size_t at = 0;
  while (at + 4 <= size) {
    uint16_t tag = uint16_t(data[at] | data[at + 1] << 8), length = uint16_t(data[at + 2] | data[at + 3] << 8);
    at += 4;
    size_t n = length < size - at ? length : size - at;
    records.emplace_back(data + at, data + at + n);
    tags.push_back(tag);
    at += n;
  }
  GraphRec* g = newGRAPHREC(0);
  if (!g) return 0;
  InitializeGraphRec(g, 1, "");
  chartLoad(reader, g);
  while (chartExtLoad(reader, g)) {}
  // Saved again, the chart loads back into a second record.
  records.clear();
  tags.clear();
  next = 0;
  // A chart whose record does not compress into the record's own size is not saved (0).
  GraphRec* h = chartSave(writer, g) && chartExtSave(writer, g) ? newGRAPHREC(0) : nullptr;
  if (h) {
    InitializeGraphRec(h, 1, "");
    if (!chartLoad(reader, h)) abort();
    while (chartExtLoad(reader, h)) {}
    deleteGRAPHREC(h);
  }
  SetGRAPHREC(nullptr);
  deleteGRAPHREC(g);
  return 0;
}
