// The tracer's entries: the appended text goes to the registered sink, the System procedures
// and the SQL trace of the databases to the tracer's hook tables.
#include "kelrun/ui/trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
void (*gSink)(const char*) = nullptr;
}  // namespace

void kelSetTraceSink(void (*sink)(const char*)) { gSink = sink; }

void kelTraceWrite(const char* format, ...) {
  // Without the tracer (its module not loaded) the trace writes nothing.
  if (!gSink || !format) return;
  char text[1024];
  va_list list;
  va_start(list, format);
  std::vsnprintf(text, sizeof text, format, list);
  va_end(list);
  gSink(text);
}

namespace {
const kelTracerHooks* gTracer = nullptr;
}  // namespace

void kelSetTracerHooks(const kelTracerHooks* hooks) { gTracer = hooks; }
const kelTracerHooks* kelGetTracerHooks() { return gTracer; }

namespace {
const kelSqlTraceHooks* gSqlTrace = nullptr;
}  // namespace

void kelSetSqlTraceHooks(const kelSqlTraceHooks* hooks) { gSqlTrace = hooks; }
const kelSqlTraceHooks* kelGetSqlTraceHooks() { return gSqlTrace; }
