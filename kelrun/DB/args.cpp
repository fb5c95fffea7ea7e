// The shared argument conversions, result setters and open checks of the script methods.
#include "DB/args.h"

#include <algorithm>
#include <cstring>

namespace keldb {

std::string textArg(kelDatum* a, const char* method, bool secret) {
  kelDatum* v = kelResolveOperand(a);
  if (!kelIsAssigned(v)) kelMethodFailed(method);
  // The conversion goes into a temporary String, so the caller's argument keeps its own class and
  // value.
  Temp s(kelInitString);
  try {
    kelAssign(s.v(), v, 0);
  } catch (const kelScriptError&) {
    kelMethodFailed(method);
  }
  // A conversion can also end without throwing and leave the String unassigned, so the result is
  // tested as well as the argument.
  if (!kelIsAssigned(s.v())) kelMethodFailed(method);
  std::string out = kelTextOf(s.v());
  // The text is already copied to out, so zeroing the String's buffer here cannot damage the
  // result. The returned string still holds the secret, and the caller clears it with wipe.
  if (secret) {
    if (char* text = const_cast<char*>(kelTextOf(s.v()))) std::memset(text, 0, std::strlen(text));
  }
  return out;
}

void wipe(std::string& s) {
  // The fill must come before clear, which only sets the length to 0 and would leave no range to
  // overwrite.
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

std::int32_t longArg(kelDatum* a, const char* method) {
  kelDatum* v = kelResolveOperand(a);
  // Blank is refused here, while textArg tests only for unassigned.
  if (!kelIsAssigned(v) || kelIsBlank(v)) kelMethodFailed(method);
  Temp n(kelInitLongInt);
  try {
    kelAssign(n.v(), v, 0);
  } catch (const kelScriptError&) {
    kelMethodFailed(method);
  }
  if (!kelIsPlainAssigned(n.v())) kelMethodFailed(method);
  return kelLongIntValue(n.v());
}

// The test is made on the LongInt, so 2 and -1 both give true; truthArg leaves that decision to
// the conversion to Logical.
bool logicalArg(kelDatum* a, const char* method) { return longArg(a, method) != 0; }

bool truthArg(kelDatum* a, const char* method) {
  kelDatum* v = kelResolveOperand(a);
  if (!kelIsAssigned(v) || kelIsBlank(v)) kelMethodFailed(method);
  Temp n(kelInitLogical);
  try {
    kelAssign(n.v(), v, 0);
  } catch (const kelScriptError&) {
    kelMethodFailed(method);
  }
  if (!kelIsPlainAssigned(n.v())) kelMethodFailed(method);
  return static_cast<kelLogical*>(n.v())->value != 0;
}

namespace {
int setNumber(kelDatum* r, int classId, std::int32_t n) {
  // With no result cell the value is dropped, and the call still counts as handled.
  if (!r) return 1;
  // The class is set before the value, so setLogical(r, true) makes r a Logical and then stores 1
  // in it.
  kelRetype(r, classId);
  kelAssignLong(r, n);
  return 1;
}
}  // namespace

int setLogical(kelDatum* r, bool b) { return setNumber(r, kelClassLogical, b ? 1 : 0); }
int setLong(kelDatum* r, std::int32_t n) { return setNumber(r, kelClassLongInt, n); }
int setSmall(kelDatum* r, std::int32_t n) { return setNumber(r, kelClassSmallInt, n); }
int setText(kelDatum* r, const std::string& t) {
  if (!r) return 1;
  kelRetype(r, kelClassString);
  // Passed as a C string, so text after an embedded NUL is not stored.
  kelAssignString(r, t.c_str());
  return 1;
}

CursorObj* ready(kelDatum* self, const char* method) {
  CursorObj* c = cursorOf(kelResolveOperand(self));
  if (!c->isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    kelErrorCode(kMsgClass, kCtxTCursor, method);
    kelMethodLeave();
    kelRaiseCode(kMsgClass, kCtxTCursor, method);
  }
  return c;
}

DatabaseObj* dbReady(kelDatum* self, const char* method) {
  DatabaseObj* d = databaseOf(kelResolveOperand(self));
  if (!d->isOpen()) {
    // Both codes are recorded first because kelMethodFailed does not return.
    kelWarnCode(kMsgClass, kDbNotOpen);
    kelErrorCode(kMsgClass, kCtxDatabase, method);
    kelMethodFailed(method);
  }
  return d;
}

SessionObj* sessionReady(kelDatum* self, const char* method) {
  SessionObj* s = sessionOf(kelResolveOperand(self));
  if (!s->session) {
    kelWarnCode(kMsgClass, kNotASession);
    kelErrorCode(kMsgClass, kCtxSession, method);
    kelMethodFailed(method);
  }
  return s;
}

SessionObj* sessionOfCall(kelDatum* const* a, int withSelf, const char* method) {
  if (withSelf) return sessionReady(a[0], method);
  // Without self, a is not read at all, and a missing default Session fails the method with no
  // code logged here.
  SessionObj* s = kelGetDefaultSession();
  if (!s || !s->session) kelMethodFailed(method);
  return s;
}

TableObj* tableReady(kelDatum* self, const char* method) {
  TableObj* t = tableOf(kelResolveOperand(self));
  if (!t->attached()) {
    kelWarnCode(kMsgClass, kTableNotAttached);
    kelErrorCode(kMsgClass, kCtxTable, method);
    kelMethodFailed(method);
  }
  return t;
}

TableObj* tableAttached(kelDatum* self, const char* method) {
  TableObj* t = tableOf(kelResolveOperand(self));
  if (!t->attached()) {
    kelWarnCode(kMsgClass, kTableNotAttached);
    kelMethodFailed(method);
  }
  // Reached only with an attached Table, so callers need not test again.
  return t;
}

}  // namespace keldb
