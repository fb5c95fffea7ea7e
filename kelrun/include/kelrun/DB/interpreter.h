// What the database objects ask of the interpreter: its run-time error stack and the session
// of the running script. The interpreter lies above the class library, so it hands these over
// when it loads (a table of function pointers, as the Library class's hooks are). Without them,
// in a process without the interpreter, the value layer's own error list takes the entries and
// the application's default session serves.
#pragma once
#include "kelrun/kelrunapi.h"

#include <cstdint>

// The interpreter's state that a call which can run other scripts saves and restores around
// itself (a dialog's message loop, a conversation's callbacks): its selves and environment.
struct kelEnvImage {
  std::uint32_t words[4];
};

struct kelInterpreterHooks {
  void (*warning)(int category, int code, ...);  // logs a warning; arguments by the message's placeholders
  void (*error)(int category, int code, ...);    // logs an error
  void (*clearStack)();                          // empties the error stack as a method begins
  void (*failOrTrap)();                          // unwinds when an error (or a trapped warning) is on it
  void* (*runSession)();                         // the running script's session, or null
  int (*trappingWarnings)();                     // 1 while the running script traps warnings
  int (*confirmBreak)();  // 1 when a Ctrl+Break is pending and the user confirms stopping
  void (*saveEnv)(kelEnvImage* image);
  void (*restoreEnv)(const kelEnvImage* image);
  void (*setSelf)(std::uint32_t object);  // makes an object of a document the current self
  // Logs a value-layer fault on the running form's error stack, formatted as a raised one is
  // (may be null: the fault is then not logged).
  void (*valueError)(const struct kelScriptError& e);
  // Logs a value-layer warning on the running script's error stack; false when no script runs
  // (may be null: the value layer then keeps its warnings itself).
  bool (*valueWarning)(const struct kelScriptError& e);
  // Puts the place of the running method's current instruction (object, method, line) under
  // the newest entry, for a method that failed without unwinding (may be null).
  void (*notePlace)();
};
// Registers the hooks (null withdraws them). All are given, or none (those said above may be
// null).
KELCPPAPI void kelSetInterpreterHooks(const kelInterpreterHooks* hooks);
