// The argument conversions, result setters and open checks that the database objects' script
// methods share. An argument that is unassigned or does not convert fails the method (the check
// does not return); a setter retypes the result cell and answers 1, the handled result.
#pragma once

#include <cstdint>
#include <string>

#include "DB/keldb.h"

namespace keldb {

// A value of a built-in class held for one conversion and destroyed with the scope.
struct Temp {
  alignas(8) unsigned char storage[72] = {};
  kelDatum* v() { return reinterpret_cast<kelDatum*>(storage); }
  explicit Temp(void (*init)(kelDatum*)) { init(v()); }
  ~Temp() { kelDestroy(v()); }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
};

// A copy of a value kept beyond the call that gave it (an AnyType holding it).
struct HeldValue {
  Temp value{kelInitAnyType};
};

// The argument as text; a secret's converted copy is overwritten before it is freed.
std::string textArg(kelDatum* a, const char* method, bool secret = false);
// Overwrites a secret held in a string and empties it.
void wipe(std::string& s);
// The argument as a LongInt; a blank one fails the method.
std::int32_t longArg(kelDatum* a, const char* method);
// The argument as a LongInt, true when it is not 0.
bool logicalArg(kelDatum* a, const char* method);
// The argument converted to a Logical; a blank one fails the method.
bool truthArg(kelDatum* a, const char* method);

int setLogical(kelDatum* r, bool b);
int setLong(kelDatum* r, std::int32_t n);
int setSmall(kelDatum* r, std::int32_t n);
int setText(kelDatum* r, const std::string& t);

// The open checks of the method bracket. A closed cursor warns, records the method's error,
// leaves the bracket and raises; the others fail the method.
CursorObj* ready(kelDatum* self, const char* method);
DatabaseObj* dbReady(kelDatum* self, const char* method);
SessionObj* sessionReady(kelDatum* self, const char* method);
// A Table's attachment: 35100, then 35074 with the method's name, and the method fails.
TableObj* tableReady(kelDatum* self, const char* method);
// A Table argument's attachment: 35100 only, and the method fails.
TableObj* tableAttached(kelDatum* self, const char* method);

// The number of a field a value names: by name (any case; 0 for none), or by number within the
// cursor's fields (0 beyond them).
WORD fieldOfArg(CursorObj* c, kelDatum* v, const char* method);

// The Session of a method: self, or the default Session for the forms without one.
SessionObj* sessionOfCall(kelDatum* const* a, int withSelf, const char* method);

// A cursor opened on a Table for one call and closed with the scope; res is the open's code.
struct TableCursor {
  CursorObj c;
  int res;
  explicit TableCursor(TableObj* t) { res = c.openTable(t, t->database, true); }
  ~TableCursor() { c.close(false); }
  TableCursor(const TableCursor&) = delete;
  TableCursor& operator=(const TableCursor&) = delete;
};

// A method whose answer is a truth about the open cursor.
template <class F>
int cursorTruth(kelDatum* const* a, kelDatum* r, const char* method, F test) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], method);
  const bool b = test(c);
  return setLogical(r, b);
}

// A method whose work returns a result code and answers a Logical.
template <class F>
int cursorLogical(kelDatum* const* a, kelDatum* r, const char* method, F work) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], method);
  const int res = work(c);
  kelWarnMethodResult(res, kCtxTCursor, method);
  return setLogical(r, res == 0);
}

}  // namespace keldb
