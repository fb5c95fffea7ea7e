// Default formats by value kind and the query mode that switches between the two tables, and the
// System procedures over the format catalogue.
#include <cstdint>
#include <string>
#include "coresvc/fmtcat.h"
#include "DB/keldb.h"
#include "RTL/numprocs.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"

namespace {
// Numbers of the built-in default formats by kind: none, Logical, Currency, Number, LongInt,
// SmallInt, String, Date, Time, DateTime. Resolving turns them into the handles the format
// catalogue gave those built-in formats.
std::uint16_t gNormal[10] = {0, 13, 0, 1, 7, 7, 0, 8, 11, 15};
std::uint16_t gQuery[10] = {0, 13, 17, 17, 7, 7, 0, 18, 19, 20};
int gQueryMode = 0;
bool gResolved = false;

bool resolveTable(std::uint16_t* table, std::uint16_t* out) {
  for (int i = 0; i < 10; ++i) {
    out[i] = 0;
    if (!table[i]) continue;
    WORD handle = 0;
    FmtGetDefFormat(table[i], &handle);
    if (!handle) return false;
    out[i] = handle;
  }
  return true;
}
}  // namespace

extern "C" int fmtSetQueryMode(int mode) {
  int previous = gQueryMode;
  gQueryMode = mode;
  return previous;
}

int fmtGetDefaultFormat(int kind) {
  if (kind < 0 || kind >= 10) return 0;
  if (!gResolved) kelResolveDefaultFormats();
  return gQueryMode ? gQuery[kind] : gNormal[kind];
}

// Once, when the catalogue holds the built-in formats: until it does (the program starts it
// before any script runs), the tables keep the built-in numbers and every later call tries again.
void kelResolveDefaultFormats() {
  if (gResolved) return;
  std::uint16_t normal[10], query[10];
  if (!resolveTable(gNormal, normal) || !resolveTable(gQuery, query)) return;
  for (int i = 0; i < 10; ++i) {
    gNormal[i] = normal[i];
    gQuery[i] = query[i];
  }
  gResolved = true;
}

// The System procedures over the format catalogue: named formats added from a specification,
// asked for, deleted, made the default of a class, read back, and texts parsed by a specification.
namespace krformats {

using D = kelDatum;
using A = kelDatum* const*;

// The result as a Logical, false until the procedure succeeds; a result that cannot be one raises
// 34835 naming its class.
void logicalResult(D* r) {
  const unsigned was = r->classId;
  kelRetype(r, kelClassLogical);
  if (r->classId != kelClassLogical) kelConversionErrorClasses(nullptr, was, kelClassLogical, 0);
  kelAssignLong(r, 0);
}

// An argument as text; one that cannot be raises 34835 naming its class and String.
std::string textArg(D* arg) {
  D* v = kelResolveOperand(arg);
  if (!kelCheckAssigned(v)) return std::string();
  kelScratchString scratch;
  D* s = kelAsString(v, &scratch);
  if (!s) kelConversionErrorClasses(nullptr, v->classId, kelClassString, 0);
  return std::string(kelTextOf(s), kelStringLength(s));
}

void leave() {
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->failOrTrap();
}

int formatAdd(int, A a, D* r) {
  logicalResult(r);
  std::string name = textArg(a[0]);
  const std::string spec = textArg(a[1]);
  if (name.size() > 260) name.resize(260);
  // An empty name compiles nothing and the answer stays false.
  if (name.empty()) return 1;
  WORD handle = 0;
  const DWORD code = FmtStr2Hdl(nullptr, spec.c_str(), name.c_str(), &handle, FALSE);
  if (code) {
    kelFormatSpecError(name.c_str(), spec.c_str(), int(code), 4);
    leave();
    return 1;
  }
  return kelAssignLong(r, 1);
}

WORD handleOf(const std::string& name) {
  WORD handle = 0;
  return name.empty() ? WORD(0) : WORD(FmtGetFormatOfName(name.c_str(), 0, &handle));
}

int formatExist(int, A a, D* r) {
  kelClearErrorStack();
  logicalResult(r);
  return kelAssignLong(r, handleOf(textArg(a[0])) ? 1 : 0);
}

int formatDelete(int, A a, D* r) {
  logicalResult(r);
  const std::string name = textArg(a[0]);
  return kelAssignLong(r, !name.empty() && FmtDelFormat(nullptr, name.c_str()) == 0 ? 1 : 0);
}

// A named format becomes the default of one kind of value in the normal table; the query-mode
// table keeps its own.
template <int Kind>
int formatSetDefault(int, A a, D* r) {
  kelClearErrorStack();
  logicalResult(r);
  const WORD handle = handleOf(textArg(a[0]));
  if (!handle) return 1;
  if (!gResolved) kelResolveDefaultFormats();
  gNormal[Kind] = handle;
  return kelAssignLong(r, 1);
}

int formatGetSpec(int, A a, D* r) {
  kelRetype(r, kelClassString);
  if (r->classId != kelClassString) {
    kelScriptError e{kelMsgClass, 35133};
    e.text = "FormatGetFormatSpec";
    kelRaise(e);
  }
  D* name = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(name)) return 0;
  if (kelIsBlank(name)) return kelAssignString(r, "");
  char spec[FMT_SPEC_CAPACITY] = "";
  const std::string text = textArg(name);
  if (text.empty() || kelGetFormatFromName(text.c_str(), spec)) spec[0] = 0;
  return kelAssignString(r, spec);
}

template <unsigned C>
int formatStringTo(int, A a, D* r) {
  return kelProcFormatStringTo(C, a[0], a[1], r);
}

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 163, "formatAdd", formatAdd},
    {Sys, 164, "formatExist", formatExist},
    {Sys, 165, "formatDelete", formatDelete},
    {Sys, 166, "formatSetCurrencyDefault", formatSetDefault<2>},
    {Sys, 167, "formatSetNumberDefault", formatSetDefault<3>},
    {Sys, 168, "formatSetLongIntDefault", formatSetDefault<4>},
    {Sys, 169, "formatSetSmallIntDefault", formatSetDefault<5>},
    {Sys, 170, "formatSetLogicalDefault", formatSetDefault<1>},
    {Sys, 171, "formatSetDateDefault", formatSetDefault<7>},
    {Sys, 172, "formatSetTimeDefault", formatSetDefault<8>},
    {Sys, 173, "formatSetDateTimeDefault", formatSetDefault<9>},
    {Sys, 174, "formatGetSpec", formatGetSpec},
    {Sys, 175, "formatStringToDate", formatStringTo<kelClassDate>},
    {Sys, 176, "formatStringToDateTime", formatStringTo<kelClassDateTime>},
    {Sys, 177, "formatStringToTime", formatStringTo<kelClassTime>},
    {Sys, 178, "formatStringToNumber", formatStringTo<kelClassNumber>},
};

}  // namespace krformats

const kelRoutineBinding* kelFormatBindings(int* count) {
  *count = int(sizeof krformats::kBindings / sizeof krformats::kBindings[0]);
  return krformats::kBindings;
}
