// The tracer's append entry: the text goes to the registered sink.
#include "kelrun/ui/trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
void (*gSink)(const char*) = nullptr;
}  // namespace

void kelSetTraceSink(void (*sink)(const char*)) { gSink = sink; }

void kelTraceWrite(const char* format, ...) {
  // Not built: the tracer window. Until it registers, the trace writes nothing, as when the
  // window is hidden.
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
