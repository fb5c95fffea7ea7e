// Fuzz target: a chart loaded from its stream. The input is a run of records, each a 16-bit
// tag, a 16-bit length and that many bytes (a short tail is the last record as it stands);
// the first record goes to the chart record's loader, the rest to the extended loader. Each
// record is handed over in a heap block of exactly its length, so a read past it is a fault.
// The loaded chart is then computed and drawn on a small bitmap.
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphkit/graphkit.h"

namespace {

std::vector<std::vector<uint8_t>> records;
std::vector<uint16_t> tags;
size_t next = 0;
std::vector<uint8_t>* current = nullptr;

const void* reader(uint16_t* tag, uint16_t* length, void*) {
  if (next >= records.size()) return nullptr;
  *tag = tags[next];
  *length = uint16_t(records[next].size());
  current = &records[next++];
  static const uint8_t empty = 0;
  return current->empty() ? &empty : current->data();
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
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 64;
  info.bmiHeader.biHeight = -48;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, 64, 48};
  g->setNumSeries(2);
  g->setNumData(4);
  g->dataRef = g;
  chartCompute(dc, nullptr, &r, g, nullptr);
  chartDraw(nullptr, g, nullptr);
  int series = 0, point = 0;
  chartHittest({20, 20}, &series, &point, g, nullptr, dc);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  SetGRAPHREC(nullptr);
  deleteGRAPHREC(g);
  return 0;
}
