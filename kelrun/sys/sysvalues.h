// What the system services' value classes share: their slot tables and constructors, argument
// reading by the value model's conversions, and their reports on the running script's stack.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>
#include <string>

#include "DB/args.h"
#include "DB/keldb.h"
#include "kelrun/RTL/slots.h"

namespace kelsys {

using keldb::setLogical;
using keldb::setLong;
using keldb::setSmall;
using keldb::setText;
using keldb::Temp;

// An argument converted into a value of a class: an unassigned one raises 34832, one the class
// cannot take the value model's conversion error.
void convertArg(kelDatum* arg, kelDatum* into);
std::string textArg(kelDatum* arg);
std::int32_t longArg(kelDatum* arg);
std::int32_t smallArg(kelDatum* arg);
double numberArg(kelDatum* arg);
// The text of an argument, or false when it has none.
bool tryTextArg(kelDatum* arg, std::string* out);

// The reference of a resource text, as the message formatter reads it for a "%rs" placeholder.
std::uint32_t resourceRef(int id);
// Logs a warning (an error with error set) whose texts follow the message's placeholders; a
// resource placeholder takes the string id.
void warn(int code, const char* a = nullptr, const char* b = nullptr, const char* c = nullptr, int resource = 0);
// Logs an error and unwinds the method.
[[noreturn]] void raise(int code, const char* a = nullptr, const char* b = nullptr, const char* c = nullptr,
                        int resource = 0);
// The parameter error 34840: class, method and parameter named, with the reason's resource text.
[[noreturn]] void raiseParameter(const char* className, const char* method, const char* parameter, int reason);
// Empties the running script's error stack, as the procedures that begin afresh do.
void clearStack();
// The Logical answer of a procedure from a code (True for 0); a non-zero code fails the method
// only while warnings are trapped. Answers 1.
int answerCode(kelDatum* r, int rc);
// The text sysInfo gives a keyboard type: "4 -> IBM Enhanced (101 or 102 key) keyboard", and
// "<n> -> Unknown" for a type it does not know.
KELTESTAPI std::string keyboardTypeText(int type);
// The session that expands the running script's names: its form's, else the application's.
VNMSession* runSession();
// Expands a name as the running form's session does (aliases, "." and ".."); 0 or the code.
int expandName(const std::string& name, std::string* out);

// The table-type, field-type and (when its table is named) index-type capabilities of one
// driver ("STANDARD": the native and the dBASE tables) into new tables. 0, or the code of the
// first table that could not be made.
KELTESTAPI int kelEnumDriverCapabilities(const std::string& driver, const std::string& tableTable,
                                         const std::string& fieldTable, const std::string& indexTable);

// The registry's bindings of the classes.
const kelRoutineBinding* kelTextStreamBindings(int* count);
const kelRoutineBinding* kelFileSystemBindings(int* count);
const kelRoutineBinding* kelSystemInfoBindings(int* count);
const kelRoutineBinding* kelStringListBindings(int* count);
const kelRoutineBinding* kelDesktopSettingBindings(int* count);
const kelRoutineBinding* kelDataTransferBindings(int* count);
const kelRoutineBinding* kelInformationTableBindings(int* count);
const kelRoutineBinding* kelRegistryBindings(int* count);
const kelRoutineBinding* kelEngineInfoBindings(int* count);
const kelRoutineBinding* kelMouseAndWindowBindings(int* count);
const kelRoutineBinding* kelPrinterBindings(int* count);
const kelRoutineBinding* kelKeyBindings(int* count);
const kelRoutineBinding* kelProjectViewerBindings(int* count);
const kelRoutineBinding* kelWindowBindings(int* count);
KELTESTAPI const kelRoutineBinding* kelSourceListingBindings(int* count);
const kelRoutineBinding* kelHelpBindings(int* count);
const kelRoutineBinding* kelDDEBindings(int* count);
const kelRoutineBinding* kelMailBindings(int* count);
const kelRoutineBinding* kelScannerAndTracerBindings(int* count);
const kelRoutineBinding* kelFileBrowserBindings(int* count);
// Where the scanner link is looked for: the program folder, or (for the tests) the folder given;
// the link is bound afresh at its next use.
KELTESTAPI void kelTwainSetLinkFolder(const char* folder);

}  // namespace kelsys
