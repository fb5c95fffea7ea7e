// The script tracer's entry points that the value classes write through.
#pragma once
#include "kelrun/Grammar/kellibry.h"

// Appends printf-style text to the tracer's current line.
KELAPI void kelTraceWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where the appended text goes (the tracer window registers here; null takes it back).
KELAPI void kelSetTraceSink(void (*sink)(const char* text));
