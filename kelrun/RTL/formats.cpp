// Default formats by value kind and the query mode that switches between the two tables.
#include <cstdint>
#include "kelrun/RTL/slots.h"

namespace {
// Numbers of the built-in default formats by kind: none, Logical, Currency, Number, LongInt,
// SmallInt, String, Date, Time, DateTime. The format catalogue that turns them into handles is
// not built yet, so the tables keep the built-in numbers.
std::uint16_t gNormal[10] = {0, 13, 0, 1, 7, 7, 0, 8, 11, 15};
const std::uint16_t gQuery[10] = {0, 13, 17, 17, 7, 7, 0, 18, 19, 20};
int gQueryMode = 0;
}  // namespace

extern "C" int fmtSetQueryMode(int mode) {
    int previous = gQueryMode;
    gQueryMode = mode;
    return previous;
}

int fmtGetDefaultFormat(int kind) {
    if (kind < 0 || kind >= 10) return 0;
    return gQueryMode ? gQuery[kind] : gNormal[kind];
}

// The format catalogue that gives the handles of the built-in formats is not built yet, so the
// tables keep the built-in numbers, which is what the catalogue will resolve.
void kelResolveDefaultFormats() {}
