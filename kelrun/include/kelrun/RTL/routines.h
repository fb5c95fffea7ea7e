// The routine registry of the built-in procedures: what a procedure dispatch id (class id x 256
// + procedure number) that the compiler takes from the vocabulary calls at run time.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/datum.h"

// A procedure routine: the script arguments first to last (the receiver first), then the
// value that receives the result (null when the entry has no result class). Answers nonzero
// when the call did its work, 0 when it failed (its error raised or logged), as the value
// layer's procedures do.
typedef int (*kelRoutine)(int cArgs, kelDatum* const* args, kelDatum* result);

// One binding: procedure `number` of the class with id classId runs `routine`. `name` is the
// method name of the entry it serves; a routine may serve several numbers and classes.
struct kelRoutineBinding {
  std::uint8_t classId;
  std::uint8_t number;
  const char* name;
  kelRoutine routine;
};

// The message of a procedure whose routine belongs to a part of the system not built yet; the
// error's text is the method's name.
constexpr int kelErrNotAvailableYet = 36001;

// Adds the bindings of a library above the class library (the interpreter's procedures); a
// number already bound keeps its routine. Called while the library loads, before scripts run.
KELCPPAPI void kelAddRoutineBindings(const kelRoutineBinding* bindings, int count);
// Every binding, in registry order.
KELCPPAPI const kelRoutineBinding* kelRoutineBindings(int* count);
// The routine bound to a procedure dispatch id; null when none is.
KELCPPAPI kelRoutine kelProcedureRoutine(std::uint16_t dispatchId);
// The static method entry whose procedure cell a dispatch id names; null when the class has no
// record or no procedure of that number.
KELCPPAPI const kelMethodEntry* kelProcedureEntry(std::uint16_t dispatchId);
// Calls the procedure a dispatch id names. A dispatch id without a procedure raises the internal
// error 34818; one whose routine is not built yet raises kelErrNotAvailableYet naming the method.
KELCPPAPI int kelCallProcedure(std::uint16_t dispatchId, int cArgs, kelDatum* const* args, kelDatum* result);
// "<name> is not available in this edition yet" for an error of kelErrNotAvailableYet, into a
// buffer of the caller; answers the text.
KELCPPAPI const char* kelNotAvailableText(const kelScriptError& e, char* buffer, std::size_t size);
