// The script tracer's entry points that the value classes write through.
#pragma once
#include "kelrun/Grammar/kellibry.h"

// Appends printf-style text to the tracer's current line.
KELAPI void kelTraceWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where the appended text goes (the tracer window registers here; null takes it back).
KELAPI void kelSetTraceSink(void (*sink)(const char* text));

// The tracer window's operations that the System procedures drive; the tracer registers them
// when it starts (null takes them back). Without them the procedures do nothing.
struct kelTracerHooks {
  void (*on)();
  void (*off)();
  void (*show)();
  void (*hide)();
  void (*toTop)();
  void (*clear)();
  void (*save)(const char* fileName);
};
KELAPI void kelSetTracerHooks(const kelTracerHooks* hooks);
KELAPI const kelTracerHooks* kelGetTracerHooks();
