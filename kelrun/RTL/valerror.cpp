// Run-time error reporting of the value layer: raising unwinds the running method as a C++
// exception, logging puts the message on the running script's error stack and goes on.
#include <cstdio>
#include <cstring>
#include <vector>
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "DB/keldb.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/ui/display.h"

namespace {
bool gBlankAsZero = false;
// The warnings of the value layer, oldest first, each with whether the running script's error
// stack took it too.
std::vector<kelScriptError> gWarnings;
std::vector<bool> gOnStack;
constexpr std::size_t kMaxWarnings = 256;

kelScriptError message(int id, unsigned a = 0, unsigned b = 0) {
  kelScriptError e{kelMsgClass, id};
  e.classA = a;
  e.classB = b;
  return e;
}
}  // namespace

bool kelErrorStackHeld = false;

void kelRaise(const kelScriptError& e) { throw e; }

void kelLogWarning(const kelScriptError& e) {
  if (gWarnings.size() >= kMaxWarnings) {
    gWarnings.erase(gWarnings.begin());
    gOnStack.erase(gOnStack.begin());
  }
  gWarnings.push_back(e);
  // While a script runs the warning goes to its form's error stack, where errorShow and the
  // error functions find it; the work of a method that reports its own failures keeps them.
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  gOnStack.push_back(keldb::gMethodDepth == 0 && h && h->valueWarning && h->valueWarning(e));
  kelErrorStackHeld = true;
}

void kelRaiseOrLog(const kelScriptError& e, int flags) {
  if (flags & 4)
    kelLogWarning(e);
  else
    kelRaise(e);
}

void kelValueError(int category, int messageId) { kelRaise(kelScriptError{category, messageId}); }

// The internal error carries the value layer's source position.
void kelValueInternalError(int messageId, const char* file, int line) {
  kelScriptError e{kelMsgClass, messageId};
  e.text = file;
  e.number = line;
  kelRaise(e);
}

void kelValueWarning(int category, int messageId) { kelLogWarning(kelScriptError{category, messageId}); }

void kelReport(int messageId, int flags) { kelRaiseOrLog(message(messageId), flags); }

void kelConversionError(kelDatum* v, std::int32_t typeA, std::int32_t typeB, int flags) {
  if (v) kelClear(v);
  unsigned a = kelValuePropClassIdOfType(typeA, 0), b = kelValuePropClassIdOfType(typeB, 0);
  kelRaiseOrLog(message(34835, a ? a : unsigned(kelClassAnyType), b ? b : unsigned(kelClassAnyType)), flags);
}

void kelConversionErrorClasses(kelDatum* v, unsigned classA, unsigned classB, int flags) {
  if (v) kelClear(v);
  kelRaiseOrLog(message(34835, classA, classB), flags);
}

void kelReportClassMismatch(kelDatum* v, kelDatum* x, kelDatum* y, int flags) {
  if (v) kelClear(v);
  kelRaiseOrLog(message(34835, unsigned(kelGetClassId(x)), unsigned(kelGetClassId(y))), flags);
}

int kelResultConversionError(kelDatum* result, kelDatum* other, unsigned classId, int flags) {
  kelSetErrorState(result);
  kelRaiseOrLog(message(34837, other->classId, classId), flags);
  return 0;
}

void kelParameterError(const char* className, const char* kind, const char* method, const char* parameter, int reasonId,
                       int flags) {
  kelScriptError e = message(34840);
  e.text = method;
  e.texts[0] = className ? className : "";
  e.texts[1] = kind ? kind : "";
  e.texts[2] = method ? method : "";
  e.texts[3] = parameter ? parameter : "";
  e.number = reasonId;
  kelRaiseOrLog(e, flags);
}

void kelReasonError(int reasonId, int flags) {
  kelScriptError e = message(34825);
  e.number = reasonId;
  kelRaiseOrLog(e, flags);
}

// Not built: the format catalogue, whence the message texts of format error codes come;
// without a text nothing is reported.
// The format error's own message text decides whether there is anything to say.
void kelFormatSpecError(const char* name, const char* spec, int formatCode, int flags) {
  char* text = FmtGetErrorMessage(DWORD(formatCode));
  if (!text) return;
  // The message names the value, the specification and the format error's text; the text
  // outlives the raise in a buffer of its own.
  static char reason[256];
  std::snprintf(reason, sizeof reason, "%s", text);
  fastfree(text);
  kelScriptError e = message(34892);
  e.text = spec;
  e.number = formatCode;
  e.texts[0] = name ? name : "";
  e.texts[1] = spec ? spec : "";
  e.texts[2] = reason;
  kelRaiseOrLog(e, flags);
}

void kelRaisePropertyError(int code, const char* propertyName, std::int32_t propertyId, const char* objectName,
                           const char* objectType) {
  // The texts outlive the raise in buffers of their own.
  static char property[80], name[80], type[80];
  std::snprintf(property, sizeof property, "%s", propertyName ? propertyName : "");
  std::snprintf(name, sizeof name, "%s", objectName ? objectName : "");
  std::snprintf(type, sizeof type, "%s", objectType ? objectType : "");
  kelScriptError e = message(code);
  e.text = property;
  e.number = propertyId;
  e.texts[0] = property;
  e.texts[1] = name;
  e.texts[2] = type;
  kelRaise(e);
}

namespace {
// A property error on a value: the object named by the value's name, of the value's class.
[[noreturn]] void valuePropertyError(int code, kelDatum* object, const char* propertyName, std::int32_t propertyId) {
  const bool reference = object && object->classId == kelClassUIObject;
  const char* name = reference ? kelReference::nameOf(static_cast<kelReference*>(object)) : nullptr;
  const char* type = object && kelHasClassName(object->classId) ? kelGetClassNameOf(object->classId) : nullptr;
  kelRaisePropertyError(code, propertyName, propertyId, name, type);
  kelValueInternalError(34818, "valerror", __LINE__);  // not reached: the error above raises
}
}  // namespace

void kelSetPropertyError(kelDatum* object, const char* propertyName, std::int32_t propertyId) {
  valuePropertyError(34883, object, propertyName, propertyId);
}

void kelGetPropertyError(kelDatum* object, const char* propertyName, std::int32_t propertyId) {
  valuePropertyError(34884, object, propertyName, propertyId);
}

void kelNotInVarevurError() { kelRaise(message(35062)); }

// The value layer's own list; the running script's error stack is cleared by the method bracket
// of the libraries that log on it (kelMethodEnter), so that what they logged stays for the
// script to read.
void kelClearErrorStack() {
  if (!gWarnings.empty()) {
    gWarnings.clear();
    gOnStack.clear();
  }
  kelErrorStackHeld = false;
}

int kelWarningCount() { return int(gWarnings.size()); }
const kelScriptError& kelWarningAt(int index) { return gWarnings.at(std::size_t(index)); }
bool kelWarningOnStack(int index) { return gOnStack.at(std::size_t(index)); }

// No script environment with a compiled module exists before the interpreter is built, so the
// lookup always ends in the internal error.
extern "C" int kelLoadStringConst(int, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  kelValueInternalError(34818, __FILE__, __LINE__);
}

// Least form. Not built: the application record that carries this setting.
void kelSetBlankAsZero(bool on) { gBlankAsZero = on; }
bool kelIsBlankZero() { return gBlankAsZero; }
