// The argument readers, reports and class installation that the system services' values share.
#include "sys/sysvalues.h"

#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "kelrun/DB/interpreter.h"

namespace kelsys {

// Turns the arguments of script calls into C++ values and reports failures to the running script.
// Each typed reader builds a Temp of the wanted class, lets convertArg fill it through kelAssign,
// and copies the plain value out before the Temp ends. Reports go through the interpreter's hooks
// when keldb::kelInterpreter() gives them; otherwise they become a kelScriptError that is logged
// or raised. runSession picks the session that expandName uses for paths.
void convertArg(kelDatum* arg, kelDatum* into) {
  kelDatum* v = kelResolveOperand(arg);
  if (!kelIsAssigned(v) && !kelIsError(v)) {
    kelScriptError e{kelMsgClass, 34832};
    kelRaise(e);
  }
  kelAssign(into, v, 0);
}
std::string textArg(kelDatum* arg) {
  Temp t(kelInitString);
  convertArg(arg, t.v());
  return kelTextOf(t.v());
}
std::int32_t longArg(kelDatum* arg) {
  Temp t(kelInitLongInt);
  convertArg(arg, t.v());
  return kelLongIntValue(t.v());
}
std::int32_t smallArg(kelDatum* arg) {
  Temp t(kelInitSmallInt);
  convertArg(arg, t.v());
  return kelSmallIntValue(t.v());
}
double numberArg(kelDatum* arg) {
  Temp t(kelInitNumber);
  convertArg(arg, t.v());
  return static_cast<kelNumber*>(t.v())->value;
}
// textArg throws before the assignment takes place, so *out keeps its old content when the answer
// is false. Only kelScriptError is caught; any other exception passes through.
bool tryTextArg(kelDatum* arg, std::string* out) {
  try {
    *out = textArg(arg);
    return true;
  } catch (const kelScriptError&) {
    return false;
  }
}

// The high word 0x4000 marks the number and the low word carries the id: 5 gives 0x40000005. Bits
// of id above the low 16 are dropped.
std::uint32_t resourceRef(int id) { return (std::uint32_t(0x4000) << 16) | std::uint32_t(id & 0xFFFF); }

namespace {
alignas(8) const char kNone[16] = {};
const char* orNone(const char* s) { return s ? s : kNone; }
void report(bool error, int code, const char* a, const char* b, const char* c, int resource) {
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h) {
    auto f = error ? h->error : h->warning;
    // 0 means that there is no resource text, so the last place is filled with the empty text, as
    // null texts are.
    if (resource)
      f(kelMsgClass, code, orNone(a), orNone(b), orNone(c), resourceRef(resource));
    else
      f(kelMsgClass, code, orNone(a), orNone(b), orNone(c), kNone);
    return;
  }
  kelScriptError e{kelMsgClass, code};
  e.text = a;
  kelLogWarning(e);
}
}  // namespace

void warn(int code, const char* a, const char* b, const char* c, int resource) {
  report(false, code, a, b, c, resource);
}

void raise(int code, const char* a, const char* b, const char* c, int resource) {
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h) {
    report(true, code, a, b, c, resource);
    // If failOrTrap returns, control goes on to kelRaise below.
    h->failOrTrap();
  }
  kelScriptError e{kelMsgClass, code};
  e.text = a;
  kelRaise(e);
}

void raiseParameter(const char* className, const char* method, const char* parameter, int reason) {
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h) {
    h->error(kelMsgClass, 34840, className, "Method", method, parameter, resourceRef(reason));
    h->failOrTrap();
  }
  kelScriptError e{kelMsgClass, 34840};
  e.text = parameter;
  kelRaise(e);
}

void clearStack() {
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->clearStack();
}
int answerCode(kelDatum* r, int rc) {
  // The answer is stored first, because failOrTrap may leave the method and the result must be set
  // by then.
  setLogical(r, rc == 0);
  if (rc)
    if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->failOrTrap();
  return 1;
}

VNMSession* runSession() {
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h && h->runSession)
    if (void* s = h->runSession()) return static_cast<VNMSession*>(s);
  APInfo* app = AppGetInfo();
  if (app && app->session) return app->session;
  keldb::SessionObj* d = keldb::kelGetDefaultSession();
  return d ? d->session : nullptr;
}

int expandName(const std::string& name, std::string* out) {
  char in[VNM_PATH_MAX + 1] = {}, full[VNM_PATH_MAX + 1] = {};
  // A name of exactly VNM_PATH_MAX bytes still fits: the buffer has one byte more and is zeroed,
  // so the copy stays terminated.
  if (name.size() > VNM_PATH_MAX) return 33066;
  std::memcpy(in, name.data(), name.size());
  VNMSession* s = runSession();
  if (!s) return 33026;
  const WORD rc = VNMfullPathname(s, in, full);
  if (rc) return rc;
  *out = full;
  return 0;
}

}  // namespace kelsys
