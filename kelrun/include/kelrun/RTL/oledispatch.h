// The late-bound call of an automation object's member: the member's name to its dispatch id,
// the arguments to VARIANTs, IDispatch::Invoke, the write-back of by-reference arguments and of
// the result, and every failure as a run-time error of the script.
#pragma once
#include <cstdint>

#include "kelrun/RTL/datum.h"

struct kelOleCall {
  kelDatum* object = nullptr;  // the OleAuto value whose server is called
  int kind = 1;                // the Invoke flags: 1 method, 2 property get, 4 property put
  const char* name = "";       // the member's name, whole
  int argCount = 0;
  kelDatum* const* args = nullptr;  // in reverse order: args[argCount - 1] is the first argument
  kelDatum* result = nullptr;       // where the result goes; null when the caller wants none
  // Bit k set: argument k+1 goes by reference. A method call that fails with a type mismatch
  // while no argument goes by reference may learn the server's by-reference parameters; the
  // call is then made again with them, and `mask` holds the bits learned for the caller to keep.
  std::uint32_t mask = 0;
  bool mayLearn = false;           // the caller keeps what is learned
  bool noResultNeeded = false;     // a method without a result is no error
};
KELCPPAPI void kelOleInvoke(kelOleCall& call);

struct IDispatch;
// Binds an OleAuto value to an automation object through its IDispatch, taking over the reference
// given; the object pointer, the type information and the type library are completed from it.
KELCPPAPI void kelOleAutoAttach(kelDatum* value, IDispatch* dispatch);

// The automation object of the OLE control that a UIObject value designates, with a reference
// for the caller, or null when it designates none: the forms engine registers it, and the calls
// above then take such a value in place of an OleAuto one (the members of a control).
KELCPPAPI void kelSetControlDispatch(IDispatch* (*controlDispatch)(kelDatum* uiObject));
