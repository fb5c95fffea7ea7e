// The services every database object shares: the method bracket and result reports over the
// run-time error stack, the field-type and table-type vocabulary, lock words, table names, the
// transaction descriptor, value equality for locate, and the run time's default Database and
// Session.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "coresvc/ansidrv.h"
#include "coresvc/appinfo.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "kelrun/DB/interpreter.h"

namespace keldb {
namespace {

// Placeholders past the ones a caller gives read this: an empty text, or a zero number.
alignas(8) const char kNone[16] = {};

bool gErrorLogged = false;  // an error-severity entry since the method began
// Code of the latest kelErrorCode entry, which kelMethodLeave raises when no interpreter has ended
// the method first. It is reset at every kelMethodEnter.
int gLastError = 0;

// The interpreter's error stack and run environment, once the interpreter has registered them.
const kelInterpreterHooks* gInterpreter = nullptr;

// Chooses the route of every report: the interpreter's stack when hooks are registered, otherwise
// a kelScriptError built here and logged or raised.
bool haveStack() { return gInterpreter != nullptr; }

// The route without an interpreter. Class 0 becomes kMsgClass here, so the distinction
// kelResultClass makes reaches the interpreter's hooks but not the log.
void fallbackLog(int cls, int code, const char* text, std::int32_t number) {
  kelScriptError e{cls ? cls : kMsgClass, code};
  e.text = text;
  e.number = number;
  kelLogWarning(e);
}

// Compares in any letter case. A null equals nothing, not even another null, so callers may pass
// optional texts unchecked.
bool same(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

}  // namespace

int gMethodDepth = 0;

const kelInterpreterHooks* kelInterpreter() { return gInterpreter; }
// The hook itself is optional, so both pointers are tested before the call; without either the
// answer is false.
bool kelTrappingWarnings() { return gInterpreter && gInterpreter->trappingWarnings && gInterpreter->trappingWarnings(); }

// ---- The bracket -------------------------------------------------------------------------------

void kelMethodEnter() {
  // Both must be reset here: a flag left from an earlier method would make this method's
  // kelMethodLeave raise an error that is not its own.
  gErrorLogged = false;
  gLastError = 0;
  if (gInterpreter) gInterpreter->clearStack();
  kelClearErrorStack();
}

// Turns errors that were merely recorded into a failure of the method. The interpreter gets the
// first chance through failOrTrap; the flag is consulted if that call returns.
void kelMethodLeave() {
  if (haveStack()) gInterpreter->failOrTrap();
  // Without a running script nothing unwinds the method on the stack's behalf; an error still
  // ends it.
  if (gErrorLogged) {
    // Lowered before the raise, because control does not come back here afterwards to do it.
    gErrorLogged = false;
    kelScriptError e{kMsgClass, gLastError ? gLastError : kInternal};
    kelRaise(e);
  }
}

// Code 0 means success and reports nothing, so a result can be passed without a test. A null text
// is replaced by kNone because the hook takes a pointer for each placeholder.
void kelWarnCode(int cls, int code, const char* text) {
  if (!code) return;
  if (haveStack())
    gInterpreter->warning(cls, code, text ? text : kNone, kNone, kNone);
  else
    fallbackLog(cls, code, text, 0);
}

void kelWarnCode2(int cls, int code, const char* first, const char* second) {
  if (!code) return;
  if (haveStack())
    gInterpreter->warning(cls, code, first ? first : kNone, second ? second : kNone, kNone);
  else
    fallbackLog(cls, code, first, 0);
}

// The interpreter receives the value itself, while the log entry carries class numbers: the
// value's class, or 0 for a null value, and the class it should have become.
void kelWarnConversion(kelDatum* value, int toClass) {
  if (haveStack()) {
    gInterpreter->warning(kMsgClass, kCannotConvert, value, toClass, kNone);
  } else {
    kelScriptError e{kMsgClass, kCannotConvert};
    e.classA = value ? value->classId : 0;
    e.classB = toClass;
    kelLogWarning(e);
  }
}

// The hook gets the address of the parameter, which is valid only until this function returns.
void kelWarnCodeNumber(int cls, int code, std::int32_t number) {
  if (!code) return;
  if (haveStack())
    gInterpreter->warning(cls, code, &number, kNone, kNone);
  else
    fallbackLog(cls, code, nullptr, number);
}

void kelWarnCodeTextNumber(int cls, int code, const char* text, std::int32_t number) {
  if (!code) return;
  if (haveStack())
    gInterpreter->warning(cls, code, text ? text : kNone, &number, kNone);
  else
    fallbackLog(cls, code, text, number);
}

// Differs from kelWarnCodeTextNumber in the order of the placeholders, which has to match the
// message: 35091, for instance, is reported with a field number and then a table name. The log
// entry is the same for both orders.
void kelWarnCodeNumberText(int cls, int code, std::int32_t number, const char* text) {
  if (!code) return;
  if (haveStack())
    gInterpreter->warning(cls, code, &number, text ? text : kNone, kNone);
  else
    fallbackLog(cls, code, text, number);
}

// Records an error without leaving the method. The caller goes on, and kelMethodLeave later ends
// the method because of the flag set here. Use kelRaiseCode where the caller must not continue.
void kelErrorCode(int cls, int code, const char* text) {
  if (!code) return;
  gErrorLogged = true;
  gLastError = code;
  if (haveStack())
    gInterpreter->error(cls, code, text ? text : kNone, kNone, kNone);
  else
    fallbackLog(cls, code, text, 0);
}

// Does not return to its caller; code after a call may rely on that. The interpreter's entry has
// one placeholder, filled by the text if there is one and otherwise by the number, while the
// raised kelScriptError carries both.
void kelRaiseCode(int cls, int code, const char* text, std::int32_t number) {
  if (haveStack()) {
    if (text)
      gInterpreter->error(cls, code, text, kNone, kNone);
    else
      gInterpreter->error(cls, code, &number, kNone, kNone);
    // The failure is being delivered now, so a pending flag from an earlier kelErrorCode must not
    // make kelMethodLeave raise it a second time.
    gErrorLogged = false;
    // May return, in which case the raise below still ends the method.
    gInterpreter->failOrTrap();
  }
  kelScriptError e{cls ? cls : kMsgClass, code};
  e.text = text;
  e.number = number;
  kelRaise(e);
}

void kelMethodFailed(const char* method) { kelRaiseCode(kMsgClass, kMethodFailed, method); }

void kelMethodFailedWarning(const char* method) { kelWarnCode(kMsgClass, kMethodFailed, method); }

// Results from 0x2100 to 0x3FFF belong to class 0 and all others to the run time's own messages.
// For example 0x3202 gives 0, and 35081 (0x8909) gives kMsgClass.
int kelResultClass(int result) { return result >= 0x2100 && result <= 0x3FFF ? 0 : kMsgClass; }

void kelWarnResult(int result) {
  if (result) kelWarnCode(kelResultClass(result), result);
}

// Unlike kelWarnResult this marks the method as failed, so its kelMethodLeave raises the result.
void kelErrorResult(int result) {
  if (result) kelErrorCode(kelResultClass(result), result, nullptr);
}

// A method that fails without unwinding answers its failure to the script, which may show the
// stack later from elsewhere: the entry is followed by the place of the call that failed. An
// unwinding failure is placed where it leaves the method.
void kelWarnContext(int context, const char* method) {
  kelWarnCode(kMsgClass, context, method);
  // notePlace is an optional hook. It has to follow the entry it belongs to, and is skipped while
  // warnings are trapped, since the warning then unwinds like an error.
  if (haveStack() && gInterpreter->notePlace && !kelTrappingWarnings()) gInterpreter->notePlace();
}

// Leaves two entries, the cause and then the context in which it happened. When both are the same
// code it is entered once.
void kelWarnResultIn(int result, int context) {
  if (!result) return;
  if (result != context) kelWarnCode(kelResultClass(result), result);
  kelWarnContext(context);
}

// Like kelWarnResultIn, but both entries name the method, and kInternal is left out as a cause, so
// the script sees just the context for it.
void kelWarnMethodResult(int result, int context, const char* method) {
  if (!result) return;
  if (result != context && result != kInternal) kelWarnCode(kelResultClass(result), result, method);
  kelWarnContext(context, method);
}

// ---- Field types -------------------------------------------------------------------------------

namespace {
// One accepted spelling and its code. What the code is compared with differs per table: the low
// byte with the row id for kNative, the whole code with the row id for kDbase, and the row's
// logical type for kOther.
struct Synonym {
  const char* text;
  WORD code;
};
// A spelling that is not listed can still be accepted, because kelMakeFieldDesc also compares the
// text with the name and text of each driver row.
const Synonym kNative[] = {
    {"Alpha", 0x101},
    {"Alphanumeric", 0x101},
    {"Character", 0x101},
    {"A", 0x101},
    {"C", 0x101},
    {"D", 0x104},
    {"Short Number", 0x105},
    {"Short", 0x105},
    {"S", 0x105},
    {"Number", 0x102},
    {"Numeric", 0x102},
    {"N", 0x102},
    {"Currency", 0x103},
    {"Money", 0x103},
    {"$", 0x103},
    {"Memo", 0x106},
    {"M", 0x106},
    {"Formatted Text", 0x108},
    {"FMTMEMO", 0x108},
    {"F", 0x108},
    {"Formatted Memo", 0x108},
    {"Binary", 0x107},
    {"BinaryBlob", 0x107},
    {"B", 0x107},
    {"Graphic", 0x10A},
    {"G", 0x10A},
    {"Ole", 0x109},
    {"Ole Object", 0x109},
    {"OleObj", 0x109},
    {"O", 0x109},
    {"L", 0x10E},
    {"I", 0x10B},
    {"Long Integer", 0x10B},
    {"Long", 0x10B},
    {"LongInteger", 0x10B},
    {"T", 0x10C},
    {"@", 0x10D},
    {"#", 0x111},
    {"+", 0x10F},
    {"Y", 0x110},
};
// The same letter can mean another type than in kNative: "F" is 0x206 here, a float, but 0x108
// there, formatted text. The short spellings map to the number type 0x202.
const Synonym kDbase[] = {
    {"Alpha", 0x201},
    {"Alphanumeric", 0x201},
    {"Character", 0x201},
    {"A", 0x201},
    {"C", 0x201},
    {"Date", 0x205},
    {"D", 0x205},
    {"Boolean", 0x204},
    {"L", 0x204},
    {"Float", 0x206},
    {"Float Number", 0x206},
    {"F", 0x206},
    {"Number", 0x202},
    {"Numeric", 0x202},
    {"N", 0x202},
    {"Short", 0x202},
    {"S", 0x202},
    {"Memo", 0x203},
    {"M", 0x203},
    {"Ole", 0x208},
    {"O", 0x208},
    {"Binary", 0x209},
    {"B", 0x209},
};
// These codes are logical types, numbered as in kelFieldTypeName: 1 alpha, 5 short, 7 numeric.
const Synonym kOther[] = {
    {"Alpha", 1}, {"Alphanumeric", 1}, {"Character", 1},    {"A", 1},     {"C", 1}, {"Number", 7},
    {"N", 7},     {"Numeric", 7},      {"Short Number", 5}, {"Short", 5}, {"S", 5},
};
// Returns 0 for a null or unknown text. That is unambiguous as long as no table entry uses code 0.
template <std::size_t N>
WORD lookup(const Synonym (&table)[N], const char* text) {
  if (!text) return 0;
  for (const Synonym& s : table)
    if (same(s.text, text)) return s.code;
  return 0;
}
}  // namespace

WORD kelParseNativeFieldType(const char* text) { return lookup(kNative, text); }

WORD kelParseDbaseFieldType(const char* text) {
  // Matches by prefix, so "Logic", "Logical" and "LOGICAL" all give 0x204. The null test must come
  // first because strncasecmp does not accept a null.
  if (text && strncasecmp(text, "Logic", 5) == 0) return 0x204;
  return lookup(kDbase, text);
}

WORD kelParseOtherFieldType(const char* text) { return lookup(kOther, text); }

// Names a logical type; the subtype matters for types 3, 7 and 8 alone. For example (3, 22) is
// "Memo" and (7, 21) is "Money", while (3, 0) has no name. Callers must expect nullptr for an
// unknown pair.
const char* kelFieldTypeName(WORD type, WORD sub) {
  switch (type) {
    case 1: return "Alpha";
    case 2: return "Date";
    case 3:
      switch (sub) {
        case 22: return "Memo";
        case 23: return "Binary";
        case 24: return "Formatted Memo";
        case 25: return "Ole Object";
        case 26: return "Graphic";
        default: return nullptr;
      }
    case 4: return "Logical";
    case 5: return "Short";
    case 6: return "Int";
    case 7: return sub == 21 ? "Money" : "Numeric";
    case 8: return sub == 21 ? "Money" : "BCD";
    case 9: return "BYTES";
    case 10: return "Time";
    case 11: return "DateTime";
    case 12: return "UINT16";
    case 13: return "UNIT32";
    case 14: return "FloatIEEE";
    case 15: return "VARBYTES";
    default: return nullptr;
  }
}

namespace {
// The driver's type list that a table type and level choose ("" for the driver's default).
const char* levelList(const char* tableType, const char* level) {
  // The level is compared as exact text, so "4" is recognised and "4.0" is not. An unrecognised or
  // missing level gives nullptr for VANDREL but "dBASE5" for DBASE.
  const bool native = same(tableType, "VANDREL"), dbase = same(tableType, "DBASE");
  const char* l = level ? level : "";
  if (native) {
    if (!std::strcmp(l, "4")) return "VNDL 4.0";
    if (!std::strcmp(l, "3")) return "VNDL 3.0";
    if (!std::strcmp(l, "5")) return "VNDL 5.0";
    return nullptr;
  }
  if (dbase) {
    if (!std::strcmp(l, "4")) return "dBASE4";
    if (!std::strcmp(l, "3")) return "dBASE3";
    return "dBASE5";
  }
  return nullptr;
}
}  // namespace

// Finds the driver's row for a type text and fills in type, subtype and units; the name and other
// members of desc stay as the caller set them. Returns the logical type, or 0 when nothing
// matches, and the units are overwritten even then. The size and decimals use 23333 for "not
// given".
WORD kelMakeFieldDesc(const char* tableType, const char* level, const char* typeText, bool restructure,
                      ZqeFieldDesc* desc, SHORT size, SHORT decimals) {
  if (!desc) return 0;
  desc->type = desc->subType = 0;
  desc->units1 = size;
  desc->units2 = decimals;
  hZqeCur list = 0;
  EngineOps& e = Engine();
  if (e.fieldTypesList(tableType, levelList(tableType, level), &list) != 0) {
    // The list cursor is tested even after a failure, so one that was opened anyway is not leaked.
    if (list) e.closeCursor(&list);
    return desc->type;
  }
  const bool native = same(tableType, "VANDREL"), dbase = same(tableType, "DBASE");
  const WORD nativeCode = native ? kelParseNativeFieldType(typeText) : 0;
  const WORD dbaseCode = dbase ? kelParseDbaseFieldType(typeText) : 0;
  const WORD otherCode = !native && !dbase ? kelParseOtherFieldType(typeText) : 0;
  ZqeFieldTypeRec row;
  // The first matching row in the driver's order wins. "A" for VANDREL gives 0x101, whose low byte
  // matches row id 1; "N" for DBASE gives 0x202, which must equal the whole row id.
  while (e.nextRecord(list, 0, reinterpret_cast<BYTE*>(&row), nullptr) == 0) {
    // A native driver's row n is the physical type 0x100 + n; the field takes the row's logical
    // type and subtype.
    const bool match = same(row.name, typeText) || same(row.text, typeText) ||
                       (nativeCode && (nativeCode & 0xFF) == row.id) || (dbaseCode && !native && row.id == dbaseCode) ||
                       (otherCode && row.type == otherCode);
    if (!match) continue;
    desc->type = row.type;
    desc->subType = row.subType;
    // For row 0x11 a given size is really the decimals: "#6" arrives as size 6 and becomes units1
    // 32, units2 6. With no size given, the general defaults below apply instead.
    if (native && row.id == 0x11 && !restructure && size != 23333) {
      desc->units2 = size;
      desc->units1 = 32;
    }
    // A size that was not given becomes the row's fixed size, or its maximum when the row has
    // none.
    if (desc->units1 == 23333) desc->units1 = SHORT(row.size ? row.size : row.maxUnits1);
    if (desc->units2 == 23333) desc->units2 = 0;
    break;
  }
  // Reached both after a match and after running out of rows, so the list is closed either way.
  e.closeCursor(&list);
  return desc->type;
}

bool kelLacksExtension(const char* name) {
  const char* dot = GetExtensionDot(name);
  return !dot || !*dot;
}

// Fills in a type only when the caller has none. "orders" and "orders.db" give VANDREL,
// "orders.dbf" gives DBASE, and any other extension leaves the type empty.
void kelDefaultTableType(const char* name, char* type, int size) {
  if (!type || size <= 0 || type[0]) return;
  const char* ext = GetExtension(name);
  const char* t = nullptr;
  if (!ext || !*ext || same(ext, "db"))
    t = "VANDREL";
  else if (same(ext, "dbf"))
    t = "DBASE";
  if (t) std::snprintf(type, std::size_t(size), "%s", t);
}

bool kelIsReadLockWord(const char* w) { return same(w, "Read") || same(w, "PWL"); }
bool kelIsWriteLockWord(const char* w) { return same(w, "Write") || same(w, "WL"); }
bool kelIsFullLockWord(const char* w) { return same(w, "Full"); }
bool kelIsExclusiveLockWord(const char* w) { return same(w, "Exclusive"); }

// "Full" and "Exclusive" ask for the same engine lock. A null or unknown word gives 0, which
// callers must treat as no lock kind.
WORD kelLockKindOfWord(const char* w) {
  if (kelIsReadLockWord(w)) return ZQE_TLOCK_READ;
  if (kelIsWriteLockWord(w)) return ZQE_TLOCK_WRITE;
  if (kelIsFullLockWord(w) || kelIsExclusiveLockWord(w)) return ZQE_TLOCK_EXCLUSIVE;
  return 0;
}

namespace {
// Accepts the alias bare or between two colons, in any case; with a single colon it does not
// match.
bool isAliasWord(const char* name, const char* alias) {
  if (!name || !alias) return false;
  if (same(name, alias)) return true;
  std::string colons = std::string(":") + alias + ":";
  return same(name, colons.c_str());
}
}  // namespace

bool kelIsWorkAlias(const char* name) { return isAliasWord(name, VNMprojectString()); }
bool kelIsPrivAlias(const char* name) { return isAliasWord(name, VNMprivateString()); }

namespace {
// The full name of a private side table: its word (a text of the resource library) under the
// private alias, expanded through the session's aliases. The engine takes table names in the
// ANSI code page, so the name is not converted.
WORD sideTableName(VNMSession* session, UINT textId, char* out) {
  char word[261] = {}, combined[VNM_PATH_MAX + 2] = {};
  *out = '\0';
  if (APloadStringA(nullptr, textId, word, sizeof word) <= 0 || !word[0]) return ZQE_INVALIDPARAM;
  // The first failing step's code is returned as it is, with out already set to an empty text.
  if (WORD r = VNMcombineAlias(VNMprivateString(), word, combined)) return r;
  char full[VNM_PATH_MAX + 2] = {};
  if (WORD r = VNMfullPathname(session, combined, full)) return r;
  // The size of out is not passed in, so this bound is the contract: the caller provides at least
  // 261 bytes, 260 characters and the terminator.
  if (std::strlen(full) > 260) return ZQE_INVALIDPARAM;
  std::memcpy(out, full, std::strlen(full) + 1);
  return 0;
}
}  // namespace

WORD kelKeyViolTableName(VNMSession* session, char* out) { return sideTableName(session, 20021, out); }
WORD kelProblemsTableName(VNMSession* session, char* out) { return sideTableName(session, 20022, out); }
WORD kelChangedTableName(VNMSession* session, char* out) { return sideTableName(session, 20023, out); }

// Turns a table name into one the engine can open in this Database. A path with a drive or a
// leading backslash is kept; an aliased name is expanded; a plain name first gets the Database's
// own alias, so "orders" under an alias SALES is looked up as ":SALES:orders".
bool kelResolveTableNameIn(VNMSession* session, hZqeDb db, const char* name, std::string* out) {
  if (!name) name = "";
  // A name that is too long does not come back as false: it leaves by a raise, after a first entry
  // that shows the name itself.
  if (std::strlen(name) > 260) {
    kelErrorCode(kMsgClass, kBadTableName, name);
    kelRaiseCode(kMsgClass, kStringTooLong, nullptr, 260);
  }
  // name[0] is tested first so that an empty name is not read past its terminator.
  if ((name[0] && name[1] == ':') || name[0] == '\\') {
    *out = name;
    return true;
  }
  char alias[VNM_PATH_MAX + 1] = {}, rest[VNM_PATH_MAX + 1] = {};
  VNMdecomposeAlias(name, alias, rest);
  std::string whole = name;
  if (!alias[0]) {
    // Without a session or a named alias record the plain name is expanded as given.
    VNMAlias* rec = session ? VNMfindDBbyHandle(session, db) : nullptr;
    if (rec && rec->desc.name[0]) whole = std::string(":") + rec->desc.name + ":" + rest;
  }
  char buffer[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::snprintf(buffer, sizeof buffer, "%s", whole.c_str());
  if (WORD r = VNMfullPathname(session, buffer, full)) {
    // Any other failure leaves *out untouched, so the caller must supply its own fallback name.
    if (r != VNM_ALIAS_IS_SERVER) return false;
    *out = whole;  // a table of a server alias is named by its alias path
    return true;
  }
  *out = full;
  return true;
}

// Returns 1 for equal, 0 for different and -1 when a string has no value. Test for 1 rather than
// for nonzero. Types are not converted: a SmallInt 5 and a LongInt 5 are not equal and set
// kDifferentTypes. Both values must be non-null.
int kelValuesEqual(int* error, kelDatum* a, kelDatum* b, bool ignoreCase) {
  if (error) *error = 0;
  const int ta = a->classId, tb = b->classId;
  if (ta != tb) {
    if (error) *error = kDifferentTypes;
    return 0;
  }
  switch (ta) {
    case kelClassLogical:
    case kelClassLongInt:
    case kelClassDate:
    // These four classes are all read through kelLongInt, which relies on their keeping the value
    // in the same place.
    case kelClassTime: return static_cast<kelLongInt*>(a)->value == static_cast<kelLongInt*>(b)->value;
    case kelClassSmallInt: return static_cast<kelSmallInt*>(a)->value == static_cast<kelSmallInt*>(b)->value;
    case kelClassNumber:
    case kelClassCurrency: return static_cast<kelNumber*>(a)->value == static_cast<kelNumber*>(b)->value;
    case kelClassDateTime: return static_cast<kelDateTime*>(a)->value == static_cast<kelDateTime*>(b)->value;
    case kelClassString: {
      auto* sa = static_cast<kelAnnn*>(a);
      auto* sb = static_cast<kelAnnn*>(b);
      if (!sa->text || !sb->text || !kelIsAssigned(a) || !kelIsAssigned(b)) return -1;
      return ignoreCase ? ansiEqi(kelTextOf(a), kelTextOf(b)) != 0 : ansiEq(kelTextOf(a), kelTextOf(b)) != 0;
    }
    default:
      // Tells "cannot be compared" apart from "different", since both return 0.
      if (error) *error = kCannotCompare;
      return 0;
  }
}

// ---- The transaction descriptor ---------------------------------------------------------------

int XactDesc::begin(hZqeDb db, int isolation, const char* transactionName) {
  // Set before the engine answers, so the level stays changed even when the transaction does not
  // start; the handle and name are taken over only on success.
  level = isolation;
  hZqeXact x = 0;
  int r = Engine().beginTran(db, WORD(isolation), &x);
  if (r == 0) {
    handle = x;
    if (transactionName && *transactionName) {
      name = transactionName;
      hasName = true;
    }
  }
  return r;
}

int XactDesc::end(hZqeDb db, int mode) {
  int r = Engine().endTran(db, handle, WORD(mode));
  // After a failure the handle and name are kept, so the transaction can still be queried or ended
  // again.
  if (r == 0) {
    name.clear();
    hasName = false;
    handle = 0;
    level = 2;
  }
  return r;
}

// Asks the engine for the state instead of judging by the stored handle; a query that fails counts
// as not active.
bool XactDesc::isActive(hZqeDb db) const {
  ZqeXactInfo info{};
  return Engine().tranInfo(db, handle, &info) == 0 && info.state == ZQE_XSTATE_ACTIVE;
}

// ---- Run-time defaults -------------------------------------------------------------------------

namespace {
APInfo* app() { return AppGetInfo(); }
}  // namespace

// Made on first use and kept in slot 1 of the application's record, so the choice of session below
// happens once and later calls return the same object. Returns nullptr when there is no
// application record.
SessionObj* kelGetDefaultSession() {
  APInfo* a = app();
  if (!a) return nullptr;
  if (!a->scriptDatabase[1]) {
    auto* s = new SessionObj;
    // The session of the running script comes first, then the application's default one, then the
    // one in its record.
    VNMSession* vs = gInterpreter ? static_cast<VNMSession*>(gInterpreter->runSession()) : nullptr;
    if (!vs) vs = AppGetDefaultSession();
    if (!vs) vs = a->session;
    s->session = vs;
    a->scriptDatabase[1] = s;
  }
  return static_cast<SessionObj*>(a->scriptDatabase[1]);
}

// For callers that must not create or open anything: the result may be null, or a Database that is
// not open.
DatabaseObj* kelExistingDefaultDatabase() {
  APInfo* a = app();
  return a ? static_cast<DatabaseObj*>(a->scriptDatabase[0]) : nullptr;
}

// Creates the Database on first use and reopens it if it was closed. The result is always open,
// because every failure leaves by a raise.
DatabaseObj* kelGetDefaultDatabase() {
  APInfo* a = app();
  // Relies on the raise not returning, since a is dereferenced next.
  if (!a) kelRaiseCode(kMsgClass, kCannotOpenDefaultDb, nullptr, kInternal);
  if (!a->scriptDatabase[0]) a->scriptDatabase[0] = new DatabaseObj;
  auto* d = static_cast<DatabaseObj*>(a->scriptDatabase[0]);
  if (!d->isOpen()) {
    int r = d->openInSession("", kelGetDefaultSession());
    if (r) {
      // The object stays in its slot, closed, so the next call tries to open it again.
      d->close(false);
      kelRaiseCode(kMsgClass, kCannotOpenDefaultDb, nullptr, r);
    }
  }
  return d;
}

}  // namespace keldb

extern "C" void kelFiniKelDatabase(HWND window) {
  // A window that is not a desktop changes nothing; a null window cleans up unconditionally.
  if (window && !APgetDesktop(window)) return;
  APInfo* a = AppGetInfo();
  if (!a) return;
  a->scriptDatabase[2] = nullptr;  // the table global descriptor is not made by these objects
  // The Database goes before the Session because it was opened in that Session. Each slot is
  // cleared after its delete, so a repeated call finds nothing and a later request makes a new
  // object.
  if (auto* d = static_cast<keldb::DatabaseObj*>(a->scriptDatabase[0])) {
    d->close(false);
    delete d;
    a->scriptDatabase[0] = nullptr;
  }
  if (auto* s = static_cast<keldb::SessionObj*>(a->scriptDatabase[1])) {
    // Its name locks go and their cursors close; the desktop's session itself stays.
    keldb::kelCloseSessionObj(s);
    delete s;
    a->scriptDatabase[1] = nullptr;
  }
}

// Keeps the pointer without copying, so the hooks must outlive their registration. Passing null
// sends later reports to the log again.
void kelSetInterpreterHooks(const kelInterpreterHooks* hooks) { keldb::gInterpreter = hooks; }
