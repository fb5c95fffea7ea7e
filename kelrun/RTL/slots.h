// Building and calling slot tables inside the value layer.
#pragma once
#include "kelrun/RTL/datum.h"

template <class F>
inline kelSlot kelAsSlot(F f) {
    return reinterpret_cast<kelSlot>(f);
}

// A slot that no class built so far supplies raises the internal error.
template <class F>
inline F kelSlotOf(kelDatum* v, int n) {
    kelSlot s = v->table->slot[n];
    if (!s) kelTFError1(34818, __FILE__, __LINE__);
    return reinterpret_cast<F>(s);
}

using kelBinarySlot = int (*)(kelDatum*, kelDatum*, kelDatum*);

// Fills a table with the value base's defaults.
void kelFillDatumDefaults(kelSlotTable& t);
// Numeric payload of SmallInt, LongInt, Number and Logical values.
bool kelNumericPayload(const kelDatum* v, double* out);
[[noreturn]] void kelOperatorError(int kind, unsigned leftClass, unsigned rightClass);
[[noreturn]] void kelResultClassError(kelDatum* result, unsigned classId);
void kelInitTemporaries();
