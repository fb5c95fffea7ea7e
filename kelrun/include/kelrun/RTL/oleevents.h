// The events an ActiveX control fires, on their way to the script methods that handle them:
// the method-catalog entry that describes an event's parameters, and the delivery of a fired
// event (its VARIANT arguments as values, the handler's run, the values written back).
#pragma once
#include <string>

#include "kelrun/RTL/datum.h"

struct ITypeInfo;
struct tagFUNCDESC;
struct tagDISPPARAMS;
struct tagVARIANT;

// The catalog entry of an event function: its name, the parameter count + 1, a passing mode
// (1 by reference, 3 by value) and a class id per parameter, the result's class when the
// function has a result, and a 0. False when a parameter or the result has no class: the event
// then has no script method.
KELCPPAPI bool kelOleEventEntry(ITypeInfo* info, const tagFUNCDESC* function, std::string& entry);
// The parameter count an entry declares.
KELCPPAPI int kelOleEventEntryCount(const char* entry);

// One fired event.
struct kelOleEvent {
  const char* entry = "";                // the handler's catalog entry
  tagDISPPARAMS* params = nullptr;       // the control's arguments (element 0 its last parameter)
  tagVARIANT* result = nullptr;          // the control's result, or null
  unsigned* argumentError = nullptr;     // where the index of a failing argument goes, or null
  // Runs the handler: its arguments in the event's declaration order, and its result value.
  // A failure of the handler is a kelScriptError thrown out of it.
  void (*run)(void* context, kelDatum* const* args, int count, kelDatum* result) = nullptr;
  void* context = nullptr;
  // The handler's failure, for the caller to show the user (messageId 0: none).
  kelScriptError failure{0, 0};
};
// Delivers the event: DISP_E_BADPARAMCOUNT without running the handler when the control's
// argument count differs from the entry's; otherwise S_OK, or the HRESULT a failure maps to
// (out of memory, numeric overflow, a type mismatch).
KELCPPAPI long kelOleDeliverEvent(kelOleEvent& event);
