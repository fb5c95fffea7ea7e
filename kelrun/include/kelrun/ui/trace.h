// The script tracer's entry points that the value classes write through.
#pragma once
#include "kelrun/Grammar/kellibry.h"
#include "zqe/zqe.h"

#include <cstdint>

struct kelBasicEvent;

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
  // A built-in event method that the forms engine runs on an object of a running form (self),
  // before it runs: the tracer writes its "object:method" line when the method is traced. Null
  // when the tracer traces no built-in methods.
  void (*builtIn)(std::uint32_t form, std::uint32_t self, std::uint32_t eventId, kelBasicEvent* event);
};
KELAPI void kelSetTracerHooks(const kelTracerHooks* hooks);
KELAPI const kelTracerHooks* kelGetTracerHooks();

// The SQL trace of the databases scripts open: the tracer registers it before a database opens
// (0, 1), sets the database's trace options after a successful open and removes it when the
// database closes (database, 0). Without the hooks nothing is traced.
struct kelSqlTraceHooks {
  void (*registerTrace)(hZqeDb db, int on);
  void (*setOptions)(hZqeDb db, DWORD options);
};
KELAPI void kelSetSqlTraceHooks(const kelSqlTraceHooks* hooks);
KELAPI const kelSqlTraceHooks* kelGetSqlTraceHooks();
