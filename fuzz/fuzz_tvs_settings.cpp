// Fuzz target: the table view's settings file. The input is the file's bytes, read by the
// table reader and by the default-file reader into a view of three columns (the record
// number, a number and a text) that has no window; whatever the file holds, the columns
// stay the same three, in some order, with widths no wider than the view allows.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tgview.h"

namespace {

using namespace tablegrid;

void MakeView(TVWindow& v, TVColumn* columns, char** names) {
  std::memset(&v, 0, sizeof v);
  v.style = TV_STYLE_WINDOW;
  v.columns = columns;
  v.columnCount = v.columnCapacity = 3;
  v.hasRecordNumberColumn = 1;
  v.clientWidth = 400;
  v.clientHeight = 200;
  for (int i = 0; i < 4; ++i) v.preferred[i] = names[i];
  v.logicalName = names[4];
  const char* headings[3] = {"T", "Id", "Name"};
  const WORD types[3] = {0, 6, 1};
  for (int i = 0; i < 3; ++i) {
    std::memset(&columns[i], 0, sizeof columns[i]);
    std::strcpy(columns[i].heading, headings[i]);
    std::strcpy(columns[i].desc.name, i ? headings[i] : "#");
    columns[i].desc.type = types[i];
    columns[i].fieldNumber = WORD(i);
    columns[i].props.width = 50;
  }
  v.gridLines.lineWidth = 6;
  v.gridLines.spacing = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char buffers[5][261];
  char* names[5] = {buffers[0], buffers[1], buffers[2], buffers[3], buffers[4]};
  for (bool defaultFile : {false, true}) {
    for (char* n : names) n[0] = 0;
    TVColumn columns[3];
    TVWindow v;
    MakeView(v, columns, names);
    ReadViewSettings(&v, data, size, defaultFile, nullptr);
    int seen = 0;
    for (int i = 0; i < 3; ++i) {
      seen |= 1 << columns[i].fieldNumber;
      if (columns[i].props.width > 0xFFFF) abort();
      for (char* n : names)
        if (std::strlen(n) > 260) abort();
    }
    if (seen != 7 || columns[0].fieldNumber != 0) abort();
  }
  return 0;
}
