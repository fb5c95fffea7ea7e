// Texts parsed by a script's format specification into dates, timestamps, times and numbers.
#include <cstring>
#include "coresvc/fmttyped.h"
#include "RTL/numeric.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/strings.h"

namespace {
// Parses a text by a format specification into a date, time, timestamp or number. The class id
// picks both the parser and the names and reason code given in errors. The result takes its class
// before the operands are looked at, so a failed call can still have changed its type. A return of
// 1 with a cleared result means a blank operand; a text that does not parse logs the parameter
// error and returns 0.
struct Names {
  const char* className;
  const char* procedure;
  const char* system;
  int reason;
};
Names namesOf(unsigned classId) {
  switch (classId) {
    case kelClassDate: return {"Date", "Date", "FormatStringToDate", 27432};
    case kelClassDateTime: return {"DateTime", "DateTime", "FormatStringToDateTime", 27433};
    case kelClassTime: return {"Time", "Time", "FormatStringToTime", 27433};
    default: return {"Number", "Number", "Number", 27429};
  }
}
}  // namespace

int kelProcFormatStringTo(unsigned classId, kelDatum* text, kelDatum* spec, kelDatum* result) {
  kelClearErrorStack();
  Names n = namesOf(classId);
  kelRetype(result, classId);
  // The class is read back because the assignments below store into a result of exactly this
  // class.
  if (result->classId != classId) {
    kelScriptError e{kelMsgClass, 35133};
    e.text = n.system;
    kelRaise(e);
  }
  kelDatum* t = kelResolveOperand(text);
  kelDatum* f = kelResolveOperand(spec);
  if (!kelCheckAssigned(t) || !kelCheckAssigned(f)) return 0;
  // One blank operand is enough: nothing is parsed, and the call still counts as a success.
  if (kelIsBlank(t) || kelIsBlank(f)) {
    kelClear(result);
    return 1;
  }
  kelScratchString ts, fs;
  kelDatum* a = kelAsString(t, &ts);
  kelDatum* b = kelAsString(f, &fs);
  if (!a || !b) {
    kelParameterError(n.className, "Proc", n.procedure, "value", n.reason, 0);
    return 0;
  }
  const char* source = kelTextOf(a);
  const char* format = kelTextOf(b);
  DWORD code = 0;
  switch (classId) {
    case kelClassDate: {
      LONG day = 0;
      code = kelPrsDate(&day, nullptr, source, format);
      // A code of 0 is success and returns at once. Another code leaves the switch for the shared
      // error below, with the result unassigned by this parse.
      if (!code) return kelAssignLong(result, day);
      break;
    }
    case kelClassTime: {
      LONG ms = 0;
      code = kelPrsTime(&ms, nullptr, source, format);
      if (!code) return kelAssignLong(result, ms);
      break;
    }
    case kelClassDateTime: {
      double stamp = 0;
      code = kelPrsTimeStamp(&stamp, nullptr, source, format);
      if (!code) return kelAssignDouble(result, stamp);
      break;
    }
    default: {
      double d = 0;
      code = kelPrsDouble(&d, nullptr, source, format);
      if (!code) return kelAssignDouble(result, d);
      break;
    }
  }
  // The parser's own code is not passed on; a failure is told apart only by the reason of the
  // class.
  kelParameterError(n.className, "Proc", n.procedure, "value", n.reason, 0);
  return 0;
}
