// Fuzz target: the table view's settings file. The input is the file's bytes, read by the
// table reader and by the default-file reader into a view of four columns (the record
// number, a number, a text and a date) that has no window, with the format and font
// catalogues started; whatever the file holds, the columns stay the same four, in some order,
// with widths no wider than the view allows, and every range they take is one of their type.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "tgview.h"

namespace {

using namespace tablegrid;

void MakeView(TVWindow& v, TVColumn* columns, char** names) {
  std::memset(&v, 0, sizeof v);
  v.style = TV_STYLE_WINDOW;
  v.columns = columns;
  v.columnCount = v.columnCapacity = 4;
  v.hasRecordNumberColumn = 1;
  v.clientWidth = 400;
  v.clientHeight = 200;
  for (int i = 0; i < 4; ++i) v.preferred[i] = names[i];
  v.logicalName = names[4];
  const char* headings[4] = {"T", "Id", "Name", "Born"};
  const WORD types[4] = {0, 6, 1, 2};
  for (int i = 0; i < 4; ++i) {
    std::memset(&columns[i], 0, sizeof columns[i]);
    std::strcpy(columns[i].heading, headings[i]);
    std::strcpy(columns[i].desc.name, i ? headings[i] : "#");
    columns[i].desc.type = types[i];
    columns[i].desc.subType = i == 0 ? 1 : 0;
    columns[i].fieldNumber = WORD(i);
    columns[i].props.width = 50;
  }
  v.gridLines.lineWidth = 6;
  v.gridLines.spacing = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = FmtInit(nullptr) == 0 && fonInitFonts(nullptr) == 0;
  (void)started;
  static char buffers[5][261];
  char* names[5] = {buffers[0], buffers[1], buffers[2], buffers[3], buffers[4]};
  for (bool defaultFile : {false, true}) {
    for (char* n : names) n[0] = 0;
    TVColumn columns[4];
    TVWindow v;
    MakeView(v, columns, names);
    ReadViewSettings(&v, data, size, defaultFile, nullptr);
    int seen = 0;
    for (int i = 0; i < 4; ++i) {
      seen |= 1 << columns[i].fieldNumber;
      LONG size = RangeRecordSize(columns[i].desc);
      for (RangeNode* r = columns[i].props.ranges; r; r = r->next)
        if (!size || !r->range) abort();
      columns[i].props.ranges = RangeListFree(columns[i].props.ranges);
      if (columns[i].props.width > 0xFFFF) abort();
      for (char* n : names)
        if (std::strlen(n) > 260) abort();
    }
    if (seen != 15 || columns[0].fieldNumber != 0) abort();
  }
  ReleaseViewFonts();  // the screen fonts the file's fonts opened, as the last view's close does
  return 0;
}

// The font layer reads the host's font configuration once, on its first font; fontconfig
// keeps that memory for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
