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

// Computes and draws a chart on a small bitmap.
void computeAndDraw(GraphRec* g) { computeAndDraw(g); }

}  // namespace

// The font library keeps what it loads the first time a font is opened: open it once here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GraphRec* g = newGRAPHREC(0);
  InitializeGraphRec(g, 1, "");
  g->titleText.setLine1String("Title");
  g->legend.shown = 1;
  computeAndDraw(g);
  SetGRAPHREC(nullptr);
  deleteGRAPHREC(g);
  return 0;
}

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
  // Drawn with the fonts opened at the start: a face the font library has not seen keeps
  // memory for the rest of the process, which the leak check would count against the input.
  for (SD_ATTRTEXT* t :
       {&g->valueAxis.axisText, &g->value2Axis.axisText, &g->categoryAxis.axisText, &g->seriesAxis.axisText,
        &g->titleText.text, &g->subtitleText.text, &g->categoryTitle.text, &g->seriesTitle.text, &g->valueTitle.text,
        &g->value2Title.text, &g->legend.text, &g->dataLabels.text}) {
    memcpy(t->face, "Helv", 5);
  }
  computeAndDraw(g);
  SetGRAPHREC(nullptr);
  deleteGRAPHREC(g);
  return 0;
}
