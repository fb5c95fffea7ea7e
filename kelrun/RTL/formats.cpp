// Default formats by value kind and the query mode that switches between the two tables.
#include <cstdint>
#include "coresvc/fmtcat.h"
#include "kelrun/RTL/slots.h"

namespace {
// Numbers of the built-in default formats by kind: none, Logical, Currency, Number, LongInt,
// SmallInt, String, Date, Time, DateTime. Resolving turns them into the handles the format
// catalogue gave those built-in formats.
std::uint16_t gNormal[10] = {0, 13, 0, 1, 7, 7, 0, 8, 11, 15};
std::uint16_t gQuery[10] = {0, 13, 17, 17, 7, 7, 0, 18, 19, 20};
int gQueryMode = 0;
bool gResolved = false;

bool resolveTable(std::uint16_t* table, std::uint16_t* out) {
  for (int i = 0; i < 10; ++i) {
    out[i] = 0;
    if (!table[i]) continue;
    WORD handle = 0;
    FmtGetDefFormat(table[i], &handle);
    if (!handle) return false;
    out[i] = handle;
  }
  return true;
}
}  // namespace

extern "C" int fmtSetQueryMode(int mode) {
  int previous = gQueryMode;
  gQueryMode = mode;
  return previous;
}

int fmtGetDefaultFormat(int kind) {
  if (kind < 0 || kind >= 10) return 0;
  if (!gResolved) kelResolveDefaultFormats();
  return gQueryMode ? gQuery[kind] : gNormal[kind];
}

// Once, when the catalogue holds the built-in formats: until it does (the program starts it
// before any script runs), the tables keep the built-in numbers and every later call tries again.
void kelResolveDefaultFormats() {
  if (gResolved) return;
  std::uint16_t normal[10], query[10];
  if (!resolveTable(gNormal, normal) || !resolveTable(gQuery, query)) return;
  for (int i = 0; i < 10; ++i) {
    gNormal[i] = normal[i];
    gQuery[i] = query[i];
  }
  gResolved = true;
}
