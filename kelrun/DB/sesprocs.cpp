// The script methods of Database and Session that work on transactions, server settings, the
// session's passwords, aliases and options, and the Table methods that answer from a cursor
// opened on the Table for the call.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbconfig.h"
#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "sys/sysvalues.h"

namespace keldb {
namespace krsesprocs {

using A = kelDatum* const*;
using D = kelDatum;

// A database-service failure of a Session method: its code (once when it is the context code
// itself), then the context with the method's name.
void sessionFailure(int res, const char* method) {
  if (res != kCtxSession) kelWarnCode(kMsgClass, res);
  kelWarnContext(kCtxSession, method);
}

// ---- Database: driver capabilities ----------------------------------------------------------

// 94 (two table names) and 95 (three): the driver's capabilities into those tables.
template <int Names>
int dbEnumCapabilities(int, A a, D* r) {
  const char* method = "enumCapabilites";  // the name as the messages spell it
  MethodBracket bracket;
  setLogical(r, false);
  DatabaseObj* d = databaseOf(kelResolveOperand(a[0]));
  if (!d->isOpen()) kelMethodFailed(method);
  std::string names[3];
  for (int i = 1; i <= Names; ++i) names[i - 1] = textArg(a[i], method);
  const int rc = kelsys::kelEnumDriverCapabilities(d->record->desc.dbType, names[0], names[1], names[2]);
  bracket.leave();  // a table that could not be made was reported as a warning
  return setLogical(r, rc == 0);
}

// ---- Session: convertFieldInfo --------------------------------------------------------------

// A driver name that is empty or begins with a blank names no driver.
const char* driverOrNone(const std::string& d) { return d.empty() || d[0] == ' ' ? nullptr : d.c_str(); }

// The type list of a driver: the native 5.0 list, the dBASE 5 list, else the driver's default.
const char* typeListOf(const char* driver) {
  if (driver && strcasecmp(driver, "VANDREL") == 0) return "VNDL 5.0";
  if (driver && strcasecmp(driver, "DBASE") == 0) return "dBASE5";
  return nullptr;
}

// The row of a driver's type list with the name (any case), or with the id when name is null.
bool findFieldType(const char* driver, const char* name, WORD id, ZqeFieldTypeRec* out) {
  EngineOps& e = Engine();
  hZqeCur list = 0;
  if (e.fieldTypesList(driver ? driver : "", typeListOf(driver), &list) != 0) {
    if (list) e.closeCursor(&list);
    return false;
  }
  bool found = false;
  while (!found && e.nextRecord(list, 0, reinterpret_cast<BYTE*>(out), nullptr) == 0)
    found = name ? strcasecmp(out->name, name) == 0 : out->id == id;
  e.closeCursor(&list);
  return found;
}

// 87: one field description from the source driver's types into the target driver's.
int seConvertFieldInfo(int, A a, D* r) {
  const char* method = "convertFieldInfo";
  MethodBracket bracket;
  const std::string fromText = textArg(a[0], method);
  D* from = kelResolveOperand(a[1]);
  const std::string toText = textArg(a[2], method);
  D* to = kelResolveOperand(a[3]);
  if (from->classId != kelClassDynArray || to->classId != kelClassDynArray) kelMethodFailed(method);
  if (kelDynCount(from) >= 20 || kelDynCount(to) >= 20) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    kelMethodFailed(method);
  }
  const char* fromDriver = driverOrNone(fromText);
  const char* toDriver = driverOrNone(toText);
  ZqeFieldDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  src.fieldNum = 1;
  {
    Temp it(kelInitDynIterator);
    kelDynIteratorAttach(it.v(), from);
    const char* key = nullptr;
    D* value = nullptr;
    while (kelDynIteratorNext(it.v(), &key, &value)) {
      if (!key || !value) continue;
      if (strcasecmp(key, "FieldName") == 0) {
        std::strncpy(src.name, textArg(value, method).c_str(), sizeof src.name - 1);
      } else if (strcasecmp(key, "FieldType") == 0) {
        ZqeFieldTypeRec row;
        std::memset(&row, 0, sizeof row);
        const std::string type = textArg(value, method);
        src.type = findFieldType(fromDriver, type.c_str(), 0, &row) ? row.id : 0;
        src.subType = 0;
      } else if (strcasecmp(key, "Size") == 0) {
        src.units1 = SHORT(longArg(value, method));
      } else if (strcasecmp(key, "Dec") == 0) {
        src.units2 = SHORT(longArg(value, method));
      }
    }
  }
  const int res = Engine().translateFields(fromDriver, 1, &src, toDriver, nullptr, &dst, 1);
  kelDynEmpty(to);
  if (res) {
    kelWarnCode(kMsgClass, res);
    bracket.leave();
    return setLogical(r, false);
  }
  std::string typeName;
  ZqeFieldTypeRec row;
  std::memset(&row, 0, sizeof row);
  if (!toDriver)
    typeName = std::to_string(dst.type);
  else if (findFieldType(toDriver, nullptr, dst.type, &row))
    typeName = row.name;
  char name[sizeof dst.name + 1] = {};
  std::memcpy(name, dst.name, sizeof dst.name);
  Temp text(kelInitString);
  kelAssignString(text.v(), name);
  kelDynSetItem(to, "FieldName", text.v());
  kelAssignString(text.v(), typeName.c_str());
  kelDynSetItem(to, "FieldType", text.v());
  Temp number(kelInitSmallInt);
  kelAssignLong(number.v(), dst.units1);
  kelDynSetItem(to, "Size", number.v());
  kelAssignLong(number.v(), dst.units2);
  kelDynSetItem(to, "Dec", number.v());
  bracket.leave();
  return setLogical(r, true);
}

// ---- Database: open with driver parameters ---------------------------------------------------

// 4 (alias, Session, DynArray) and 5 (alias, DynArray): at most 19 parameters.
template <bool WithSession>
int dbOpenParams(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = databaseOf(kelResolveOperand(a[0]));
  std::string alias = textArg(a[1], "open");
  if (alias.find_first_not_of(" \t") == std::string::npos) kelMethodFailed("open");
  SessionObj* s = kelGetDefaultSession();
  if (WithSession) {
    s = sessionOf(kelResolveOperand(a[2]));
    if (!s->session) {
      kelWarnCode(kMsgClass, kNotASession);
      kelErrorCode(kMsgClass, kCtxSession, "open");
      kelMethodFailed("open");
    }
  }
  D* params = kelResolveOperand(a[WithSession ? 3 : 2]);
  if (params->classId != kelClassDynArray) kelMethodFailed("open");
  if (kelDynCount(params) >= 20) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    kelWarnContext(kCtxDatabase, "open");
    bracket.leave();
    return setLogical(r, false);
  }
  int res = d->openWithParams(alias.c_str(), s ? s->session : nullptr, params);
  d->owner = s;
  if (res == 0 && s && std::find(s->databases.begin(), s->databases.end(), d) == s->databases.end())
    s->databases.insert(s->databases.begin(), d);
  if (res) kelWarnContext(kCtxDatabase, "open");
  bracket.leave();
  return setLogical(r, res == 0);
}

// ---- Database: transactions -----------------------------------------------------------------

// 17: the level word; 18: "RepeatableRead" on a server database, "DirtyRead" otherwise.
int dbBeginWord(int n, A a, D* r) {
  const char* method = "BeginTransaction";
  MethodBracket bracket;
  DatabaseObj* d = dbReady(a[0], method);
  int res;
  if (n > 1) {
    std::string word = textArg(a[1], method);
    int level = kelIsolationOfWord(word.c_str());
    if (level < 0) {
      kelWarnCode(kMsgClass, kBadIsolation, word.c_str());
      res = kBadIsolation;
    } else {
      res = d->beginTransaction(level);
    }
  } else {
    res = d->beginTransaction(d->isServer() ? ZQE_XIL_REPEATABLEREAD : ZQE_XIL_DIRTYREAD);
  }
  if (res) kelWarnContext(kCtxDatabase, method);
  bracket.leave();
  return setLogical(r, res == 0);
}
template <int Mode>
int dbEndTransaction(int, A a, D* r) {
  const char* method = Mode == 0 ? "CommitTransaction" : "RollbackTransaction";
  MethodBracket bracket;
  DatabaseObj* d = dbReady(a[0], method);
  int res = d->endTransaction(Mode);
  if (res) {
    kelWarnCode(kMsgClass, res);
    kelWarnContext(kCtxDatabase, method);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}

// ---- Database: server settings and query restart options -------------------------------------

// Only a server database keeps a maximum number of rows; this build opens none, so a standard
// database answers the single "Database not opened." and the context.
int dbSetMaxRows(int, A a, D* r) {
  MethodBracket bracket;
  longArg(a[1], "setMaxRows");
  DatabaseObj* d = databaseOf(kelResolveOperand(a[0]));
  bool done = false;
  if (!d->isOpen() || !d->isServer()) {
    kelWarnCode(kMsgClass, kDbNotOpen);
    kelErrorCode(kMsgClass, kCtxDatabase, "setMaxRows");
  } else {
    done = true;  // a server database would keep the number in its record
  }
  return setLogical(r, done);
}
int dbGetMaxRows(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = databaseOf(kelResolveOperand(a[0]));
  if (d->isOpen() && !d->isServer()) kelWarnCode(kMsgClass, kDbNotOpen);
  return setLong(r, 0);
}
// 53 and 55 on self (open), 54 and 56 on the default Database.
template <int WithSelf>
int dbGetRestart(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = WithSelf ? dbReady(a[0], "setRestartOptions") : kelGetDefaultDatabase();
  const int option = d->restartOption;
  return setSmall(r, option);
}
template <int WithSelf>
int dbSetRestart(int, A a, D* r) {
  MethodBracket bracket;
  const std::int32_t value = std::int16_t(longArg(a[WithSelf], "setRestartOptions"));
  DatabaseObj* d = WithSelf ? dbReady(a[0], "setRestartOptions") : kelGetDefaultDatabase();
  int res = 0;
  if (std::uint16_t(value) > 3)
    res = kUnknownRestart;
  else
    d->restartOption = value;
  kelWarnMethodResult(res, kCtxDatabase, "setRestartOptions");
  return setLogical(r, res == 0);
}

// ---- Session: passwords -----------------------------------------------------------------------

// 3 and 4 with self, 6 and 7 without: the password goes to the session's engine session; the
// run time keeps no copy.
template <int WithSelf, bool Add>
int sePassword(int, A a, D* r) {
  const char* method = Add ? "AddPassword" : "RemovePassword";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string password = textArg(a[WithSelf], method, true);
  int res = Add ? VNMaddPassword(s->session, password.c_str()) : VNMdropPassword(s->session, password.c_str());
  wipe(password);
  if (res) sessionFailure(res, method);
  bracket.leave();
  return setLogical(r, res == 0);
}
template <int WithSelf>
int seRemoveAllPasswords(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "RemoveAllPasswords");
  int res = VNMdropAllPasswords(s->session);
  if (res) sessionFailure(res, "RemoveAllPasswords");
  return setLogical(r, res == 0);
}

// ---- Session: aliases -------------------------------------------------------------------------

// A project alias: one kept in the session's project aliases, not in the configuration.
bool isProject(const VNMAlias* a) { return a && (a->flags & VNMA_PROJECT_FILE); }

// Removes a public alias that is not built in and not open: marked removed and written.
int removePublicAlias(VNMSession* s, const char* name) {
  VNMAlias* a = VNMfindDB(s, name);
  if (!a) return kAliasUndefined;
  if (a->openCount > 0 || a->db) return kAliasInUse;
  if ((a->flags & (VNMA_BUILTIN | VNMA_PRIVATE)) || isProject(a)) return kCtxSession;
  // Writing a removed alias takes it out of the configuration and of the session.
  a->flags |= VNMA_REMOVED;
  return VNMupdateCfgInfo(s, a);
}

// 17 and 18: a copy of a model alias.
template <int WithSelf>
int seAddAliasLike(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "addAlias");
  std::string alias = textArg(a[WithSelf], "addAlias");
  std::string model = textArg(a[WithSelf + 1], "addAlias");
  int res = VNMaddAliasLike(s->session, alias.c_str(), model.c_str());
  if (res == 0) {
    if (VNMAlias* added = VNMfindDB(s->session, alias.c_str())) res = VNMupdateCfgInfo(s->session, added);
  }
  if (res) sessionFailure(res, "addAlias");
  return setLogical(r, res == 0);
}

// The cause of a failed add of a public alias.
int addAliasCause(VNMSession* s, const std::string& alias, const std::string& type, const std::string& path,
                  const char** argument) {
  *argument = alias.c_str();
  if (!type.empty() && strcasecmp(type.c_str(), "STANDARD") != 0 && !VNMcheckDriverName(s, type.c_str())) {
    *argument = type.c_str();
    return kUnknownDriver;
  }
  char checked[VNM_ALIAS_MAX + 2] = {};
  const bool validName = VNMcheckAlias(alias.c_str(), checked) != 0;
  if (path.empty() || VNMisServerPath(s, alias.c_str())) return validName ? kAliasIsProject : kBadAliasName;
  std::string upper = path;
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (VNMcheckPath(upper.c_str()) != 0) {
    *argument = path.c_str();
    return kPathMissing;
  }
  return validName ? kAliasIsProject : kBadAliasName;
}

// Whether an add of the alias can succeed (the checks the add makes: the name, the driver, the
// standard alias's folder), so that an alias it would replace is removed only then.
bool aliasCanBeMade(VNMSession* s, const std::string& alias, const std::string& type, const std::string* path) {
  char checked[VNM_ALIAS_MAX + 2] = {};
  if (!VNMcheckAlias(alias.c_str(), checked)) return false;
  if (!type.empty() && strcasecmp(type.c_str(), "STANDARD") != 0) return VNMcheckDriverName(s, type.c_str()) != 0;
  if (!path || path->empty()) return true;
  std::string upper = *path;
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return VNMcheckPath(upper.c_str()) == 0;
}

// Removes the public alias an add replaces, when the add can succeed: 0, or kAliasInUse (reported)
// when the alias is open.
int replaceForAdd(VNMSession* s, const std::string& alias, const std::string& type, const std::string* path) {
  VNMAlias* existing = VNMfindDB(s, alias.c_str());
  if (!existing || isProject(existing) || !aliasCanBeMade(s, alias, type, path)) return 0;
  const int res = removePublicAlias(s, alias.c_str());
  if (res != kAliasInUse) return 0;
  kelWarnCode(kMsgClass, res, alias.c_str());
  kelWarnContext(kCtxSession, "addAlias");
  return res;
}

// 19 and 20: a driver type and a path. An existing public alias of the name is replaced; the
// path is expanded and loses its trailing backslash; the alias is written at once.
template <int WithSelf>
int seAddAliasPath(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "addAlias");
  std::string alias = textArg(a[WithSelf], "addAlias");
  std::string type = textArg(a[WithSelf + 1], "addAlias");
  std::string path = textArg(a[WithSelf + 2], "addAlias");
  char given[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(given, path.c_str(), VNM_PATH_MAX);
  if (!path.empty() && VNMfullPathname(s->session, given, full) == 0)
    VNMstripSlash(full);
  else
    std::strncpy(full, given, VNM_PATH_MAX);
  // The cause's argument may be the path: it lives until the message is made.
  const std::string fullText = full;
  if (replaceForAdd(s->session, alias, type, &fullText)) {
    bracket.leave();
    return setLogical(r, false);
  }
  VNMAlias* added = VNMaddAlias(s->session, alias.c_str(), type.c_str(), full);
  int res = 0;
  if (added) {
    res = VNMupdateCfgInfo(s->session, added);
    if (res) sessionFailure(res, "addAlias");
  } else {
    const char* argument = nullptr;
    res = addAliasCause(s->session, alias, type, fullText, &argument);
    kelWarnCode(kMsgClass, res, argument);
    kelWarnContext(kCtxSession, "addAlias");
  }
  bracket.leave();
  return setLogical(r, res == 0);
}

// 21 and 22: a driver type and its parameters, no path. An existing public alias of the name is
// replaced; each entry sets the parameter of its name; the alias is written at once.
template <int WithSelf>
int seAddAliasParams(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "addAlias");
  std::string alias = textArg(a[WithSelf], "addAlias");
  std::string type = textArg(a[WithSelf + 1], "addAlias");
  D* params = kelResolveOperand(a[WithSelf + 2]);
  if (params->classId != kelClassDynArray) kelMethodFailed("addAlias");
  if (replaceForAdd(s->session, alias, type, nullptr)) {
    bracket.leave();
    return setLogical(r, false);
  }
  VNMAlias* added = VNMaddAlias(s->session, alias.c_str(), type.c_str(), "");
  int res = 0;
  if (added) {
    Temp it(kelInitDynIterator);
    kelDynIteratorAttach(it.v(), params);
    const char* key = nullptr;
    D* value = nullptr;
    while (kelDynIteratorNext(it.v(), &key, &value)) {
      std::string text = value && kelIsAssigned(kelResolveOperand(value)) ? textArg(value, "addAlias") : "";
      VNMputNamedParam(added->paramDescs, added->paramValues, added->paramCount, key, text.c_str());
    }
    res = VNMupdateCfgInfo(s->session, added);
    if (res) sessionFailure(res, "addAlias");
  } else if (!type.empty() && strcasecmp(type.c_str(), "STANDARD") != 0 &&
             !VNMcheckDriverName(s->session, type.c_str())) {
    res = kUnknownDriver;
    kelWarnCode(kMsgClass, res, type.c_str());
    kelWarnContext(kCtxSession, "addAlias");
  } else {
    res = kCtxSession;  // refused without a message of its own
  }
  bracket.leave();
  return setLogical(r, res == 0);
}

// 23 and 24.
template <int WithSelf>
int seRemoveAlias(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "removeAlias");
  std::string alias = textArg(a[WithSelf], "removeAlias");
  int res = removePublicAlias(s->session, alias.c_str());
  if (res) {
    if (res != kCtxSession) kelWarnCode(kMsgClass, res, alias.c_str());
    kelWarnContext(kCtxSession, "removeAlias");
  }
  return setLogical(r, res == 0);
}

// ---- Session: project aliases --------------------------------------------------------------

// Removes a project alias that is not open: out of the session and of its project aliases.
int removeProjectAlias(VNMSession* s, const char* name) {
  VNMAlias* a = VNMfindDB(s, name);
  if (!a) return kAliasUndefined;
  if (!isProject(a) || (a->flags & (VNMA_BUILTIN | VNMA_PRIVATE))) return kCtxSession;
  if (a->openCount > 0 || a->db) return kAliasInUse;
  VNMremoveAlias(s, a);
  return VNMupdateSessionAliases(s);
}

// Flags a new alias as a project alias and writes the session's project aliases.
int keepAsProject(VNMSession* s, VNMAlias* added) {
  added->flags |= VNMA_PROJECT_FILE;
  return VNMupdateCfgInfo(s, added);
}

// The cause of a failed add of a project alias: an unknown driver type; a name already taken
// by a public alias (no path, a server alias, or a path that exists); a path that does not exist.
int addProjectCause(VNMSession* s, const std::string& alias, const std::string& type, const std::string& path,
                    const char** argument) {
  *argument = alias.c_str();
  if (!type.empty() && strcasecmp(type.c_str(), "STANDARD") != 0 && !VNMcheckDriverName(s, type.c_str())) {
    *argument = type.c_str();
    return kUnknownDriver;
  }
  if (path.empty() || VNMisServerPath(s, alias.c_str())) return kAliasIsPublic;
  std::string upper = path;
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (VNMcheckPath(upper.c_str()) != 0) {
    *argument = path.c_str();
    return kPathMissing;
  }
  return kAliasIsPublic;
}

// Reports a failed add of a project alias and answers its code.
int projectAddFailed(VNMSession* s, const std::string& alias, const std::string& type, const std::string& path) {
  const char* argument = nullptr;
  const int res = addProjectCause(s, alias, type, path, &argument);
  kelWarnCode(kMsgClass, res, argument);
  kelWarnContext(kCtxSession, "addProjectAlias");
  return res;
}

// An existing project alias of the name goes before it is added again.
void replaceProject(VNMSession* s, const std::string& alias) {
  if (isProject(VNMfindDB(s, alias.c_str()))) removeProjectAlias(s, alias.c_str());
}

// 79 and 80: a copy of a model alias, as a project alias.
template <int WithSelf>
int seAddProjectLike(int, A a, D* r) {
  const char* method = "addProjectAlias";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string alias = textArg(a[WithSelf], method);
  std::string model = textArg(a[WithSelf + 1], method);
  replaceProject(s->session, alias);
  int res = VNMaddAliasLike(s->session, alias.c_str(), model.c_str());
  if (res == 0) {
    if (VNMAlias* added = VNMfindDB(s->session, alias.c_str())) res = keepAsProject(s->session, added);
  }
  if (res) sessionFailure(res, method);
  bracket.leave();
  return setLogical(r, res == 0);
}

// 81 and 82: a driver type and a path, kept as given but for a trailing backslash.
template <int WithSelf>
int seAddProjectPath(int, A a, D* r) {
  const char* method = "addProjectAlias";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string alias = textArg(a[WithSelf], method);
  std::string type = textArg(a[WithSelf + 1], method);
  std::string path = textArg(a[WithSelf + 2], method);
  replaceProject(s->session, alias);
  char given[VNM_PATH_MAX + 2] = {};
  std::strncpy(given, path.c_str(), VNM_PATH_MAX);
  if (given[0]) VNMstripSlash(given);
  VNMAlias* added = VNMaddAlias(s->session, alias.c_str(), type.c_str(), given);
  int res;
  if (added) {
    res = keepAsProject(s->session, added);
    if (res) sessionFailure(res, method);
  } else {
    res = projectAddFailed(s->session, alias, type, given);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}

// 83 and 84: a driver type and its parameters, no path.
template <int WithSelf>
int seAddProjectParams(int, A a, D* r) {
  const char* method = "addProjectAlias";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string alias = textArg(a[WithSelf], method);
  std::string type = textArg(a[WithSelf + 1], method);
  D* params = kelResolveOperand(a[WithSelf + 2]);
  if (params->classId != kelClassDynArray) kelMethodFailed(method);
  replaceProject(s->session, alias);
  VNMAlias* added = VNMaddAlias(s->session, alias.c_str(), type.c_str(), "");
  int res;
  if (added) {
    Temp it(kelInitDynIterator);
    kelDynIteratorAttach(it.v(), params);
    const char* key = nullptr;
    D* value = nullptr;
    while (kelDynIteratorNext(it.v(), &key, &value)) {
      std::string text = value && kelIsAssigned(kelResolveOperand(value)) ? textArg(value, method) : "";
      VNMputNamedParam(added->paramDescs, added->paramValues, added->paramCount, key, text.c_str());
    }
    res = keepAsProject(s->session, added);
    if (res) sessionFailure(res, method);
  } else {
    res = projectAddFailed(s->session, alias, type, "");
  }
  bracket.leave();
  return setLogical(r, res == 0);
}

// 85 and 86: only a project alias is removed.
template <int WithSelf>
int seRemoveProjectAlias(int, A a, D* r) {
  const char* method = "removeProjectAlias";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string alias = textArg(a[WithSelf], method);
  int res = removeProjectAlias(s->session, alias.c_str());
  if (res) {
    if (res != kCtxSession) kelWarnCode(kMsgClass, res, alias.c_str());
    kelWarnContext(kCtxSession, method);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}

// 27 and 32: the path of an alias; a server alias has none.
template <int WithSelf>
int seGetAliasPath(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "getAliasPath");
  std::string alias = textArg(a[WithSelf], "getAliasPath");
  char path[VNM_PATH_MAX + 2] = {};
  int res = VNMisDBserver(s->session, alias.c_str()) ? int(kServerNoPath)
                                                     : int(VNMgetDBpath(s->session, alias.c_str(), path));
  if (res == VNM_INVALID_ALIAS) res = kAliasUndefined;
  if (res) {
    kelWarnCode(kMsgClass, res, alias.c_str());
    kelWarnContext(kCtxSession, "getAliasPath");
  }
  bracket.leave();
  return setText(r, res == 0 ? path : "");
}

// 28 and 33.
template <int WithSelf>
int seSetAliasPath(int, A a, D* r) {
  const char* method = "setAliasPath";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string alias = textArg(a[WithSelf], method);
  std::string path = textArg(a[WithSelf + 1], method);
  char bare[VNM_PATH_MAX + 2] = {};
  VNMstripColons(alias.c_str(), bare);
  VNMAlias* record = VNMfindDB(s->session, bare);
  int res = 0;
  const char* argument = bare;
  char stripped[VNM_PATH_MAX + 2] = {};
  std::strncpy(stripped, path.c_str(), VNM_PATH_MAX);
  if (kelIsWorkAlias(bare) || kelIsPrivAlias(bare)) {
    res = kWorkPathFixed;
  } else if (VNMisDBserver(s->session, bare)) {
    res = kServerNoPath;
  } else if (!record) {
    res = kAliasUndefined;
  } else if (record->openCount > 0 || record->db) {
    res = kAliasInUse;
  } else if (VNMcheckPath(stripped) != 0) {
    res = kPathMissing;
    argument = stripped;
  } else {
    VNMstripSlash(stripped);
    if (VNMsetDBpath(s->session, bare, stripped) != 0) {
      res = kPathMissing;
      argument = stripped;
    } else {
      VNMupdateCfgInfo(s->session, VNMfindDB(s->session, bare));
    }
  }
  if (res) {
    kelWarnCode(kMsgClass, res, res == kWorkPathFixed || res == kServerNoPath ? nullptr : argument);
    kelWarnContext(kCtxSession, method);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}

// 29 and 34: the password is kept in the session's alias record for opening its database; the
// configuration file never receives it.
template <int WithSelf>
int seSetAliasPassword(int, A a, D* r) {
  const char* method = "setAliasPassword";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string alias = textArg(a[WithSelf], method);
  std::string password = textArg(a[WithSelf + 1], method, true);
  int res = VNMsetDBPassword(s->session, alias.c_str(), password.c_str());
  wipe(password);
  if (res == VNM_INVALID_ALIAS) res = kAliasUndefined;
  if (res) {
    kelWarnCode(kMsgClass, res, res == kAliasUndefined ? alias.c_str() : nullptr);
    kelWarnContext(kCtxSession, method);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}

// 25 and 30: an optional parameter of an alias.
template <int WithSelf>
int seSetAliasProperty(int, A a, D* r) {
  const char* method = "setAliasProperty";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string alias = textArg(a[WithSelf], method);
  std::string property = textArg(a[WithSelf + 1], method);
  std::string value = textArg(a[WithSelf + 2], method);
  int res = VNMsetDBparam(s->session, alias.c_str(), property.c_str(), value.c_str());
  if (res) {
    kelWarnCode2(kMsgClass, kUnknownProperty, property.c_str(), alias.c_str());
    kelWarnContext(kCtxSession, method);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}
// 26 without a Session (reports an unknown alias or property) and 31 with one (silent).
template <int WithSelf>
int seGetAliasProperty(int, A a, D* r) {
  const char* method = "getAliasProperty";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string alias = textArg(a[WithSelf], method);
  std::string property = textArg(a[WithSelf + 1], method);
  std::string answer;
  VNMAlias* record = VNMfindDB(s->session, alias.c_str());
  int res = kAliasUndefined;
  if (record) {
    LONG i = VNMfindOptParam(record->paramDescs, record->paramCount, property.c_str());
    if (i >= 0 && i < record->paramCount) {
      char name[VNM_PARAM_VALUE + 1] = {}, value[VNM_PARAM_VALUE + 1] = {};
      VNMgetOptParam(record->paramDescs, record->paramValues, i, name, value);
      answer = value;
      res = 0;
    } else {
      res = kUnknownProperty;
    }
  }
  if (res && !WithSelf) {
    if (res == kAliasUndefined)
      kelWarnCode(kMsgClass, res, alias.c_str());
    else
      kelWarnCode2(kMsgClass, res, property.c_str(), alias.c_str());
    kelWarnContext(kCtxSession, method);
  }
  bracket.leave();
  return setText(r, answer);
}

// ---- Session: options -------------------------------------------------------------------------

// 51 with self; 52 answers the setting made without a Session and otherwise asks the default
// Session.
template <int WithSelf>
int seIsBlankZero(int, A a, D* r) {
  MethodBracket bracket;
  bool on;
  if (WithSelf) {
    on = VNMgetBlankAsZero(sessionReady(a[0], "isBlankZero")->session) == 1;
  } else {
    SessionObj* s = kelGetDefaultSession();
    on = s && (s->blankAsZeroSet || (s->session && VNMgetBlankAsZero(s->session) == 1));
  }
  return setLogical(r, on);
}
// 53 with self; 54 sets the default Session and remembers the setting in the application record.
template <int WithSelf>
int seBlankAsZero(int, A a, D* r) {
  MethodBracket bracket;
  const bool on = logicalArg(a[WithSelf], "blankAsZero");
  SessionObj* s = sessionOfCall(a, WithSelf, "blankAsZero");
  VNMsetBlankAsZero(s->session, on ? 1 : 0);
  if (!WithSelf) s->blankAsZeroSet = on;
  // The operators' operand checks read the setting from the value layer.
  kelSetBlankAsZero(on);
  bracket.leave();
  (void)r;
  return 1;
}

// 59-64: the locate options of every later locate (kept with the default Session, where locate
// reads them). A given argument must be a Logical.
bool logicalOption(D* a, const char* method) {
  D* v = kelResolveOperand(a);
  if (v->classId != kelClassLogical || !kelIsAssigned(v)) {
    kelParameterError("locate", "Proc", method, "yes_no", 27426, 0);
    return false;
  }
  return static_cast<kelLogical*>(v)->value != 0;
}
template <bool IgnoreCase>
int seSetLocateOption(int n, A a, D*) {
  const char* method = IgnoreCase ? "ignoreCaseInLocate" : "locateWithAdvancedWildCards";
  const bool on = n > 0 ? logicalOption(a[0], method) : true;
  if (SessionObj* s = kelGetDefaultSession()) (IgnoreCase ? s->ignoreCaseInLocate : s->advancedWildCards) = on;
  return 1;
}
template <bool IgnoreCase>
int seLocateOption(int, A, D* r) {
  SessionObj* s = kelGetDefaultSession();
  return setLogical(r, s && (IgnoreCase ? s->ignoreCaseInLocate : s->advancedWildCards));
}

// 65-68: the engine configuration of the session into the named file, or the desktop
// session's configuration file. Alias passwords are never part of it.
template <int WithSelf, bool Named>
int seSaveCfg(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "saveCFG");
  std::string file;
  if (Named) {
    file = textArg(a[WithSelf], "saveCFG");
  } else {
    APInfo* app = AppGetInfo();
    VNMSession* desk = app && app->session ? app->session : s->session;
    if (desk->configFile) file = desk->configFile;
  }
  int res = VNMsaveCfg(s->session, file.empty() ? nullptr : file.c_str());
  if (res) sessionFailure(res, "saveCFG");
  return setLogical(r, res == 0);
}

// The desktop's own database session (the sessions of the forms without a Session).
VNMSession* desktopSession(SessionObj* fallback) {
  APInfo* app = AppGetInfo();
  return app && app->session ? app->session : fallback->session;
}

// 73: the project aliases of the named file into the Session (an empty name lets the user
// choose the file).
int seLoadProjectAliasesOf(int, A a, D* r) {
  const char* method = "loadProjectAliases";
  MethodBracket bracket;
  SessionObj* s = sessionReady(a[0], method);
  std::string file = textArg(a[1], method);
  int res = VNMloadSessionAliases(s->session, file.empty() ? nullptr : file.c_str());
  if (res) sessionFailure(res, method);
  bracket.leave();
  return setLogical(r, res == 0);
}
// 74: the name is expanded in the desktop's session; a file that is not there is 35063.
int seLoadProjectAliases(int, A a, D* r) {
  const char* method = "loadProjectAliases";
  MethodBracket bracket;
  std::string file = textArg(a[0], method);
  if (file.size() > VNM_PATH_MAX || file.find_first_not_of(" \t") == std::string::npos) kelMethodFailed(method);
  SessionObj* s = sessionOfCall(a, 0, method);
  char given[VNM_PATH_MAX + 2] = {}, full[VNM_PATH_MAX + 2] = {};
  std::strncpy(given, file.c_str(), VNM_PATH_MAX);
  if (VNMfullPathname(desktopSession(s), given, full) != 0) std::strncpy(full, given, VNM_PATH_MAX);
  int res;
  const DWORD attributes = GetFileAttributesA(full);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    res = kFileMissing;
    kelWarnCode(kMsgClass, res, full);
    kelWarnContext(kCtxSession, method);
  } else {
    res = VNMloadSessionAliases(s->session, full);
    if (res) sessionFailure(res, method);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}
// 75-78: the Session's project aliases into the named file, or the desktop session's
// project-alias file.
template <int WithSelf, bool Named>
int seSaveProjectAliases(int, A a, D* r) {
  const char* method = "saveProjectAliases";
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, method);
  std::string file;
  if (Named) {
    file = textArg(a[WithSelf], method);
  } else {
    VNMSession* desk = desktopSession(s);
    if (desk->projectAliasFile) file = desk->projectAliasFile;
  }
  int res = VNMsaveSessionAliases(s->session, file.empty() ? nullptr : file.c_str());
  if (res) sessionFailure(res, method);
  bracket.leave();
  return setLogical(r, res == 0);
}

// 69 and 70: the network user name, empty when the engine fails.
template <int WithSelf>
int seNetUserName(int, A a, D* r) {
  MethodBracket bracket;
  if (WithSelf) sessionReady(a[0], "getNetUserName");
  char name[64] = {};
  int res = Engine().netUserName(name);
  kelWarnMethodResult(res, kCtxSession, "getNetUserName");
  bracket.leave();
  return setText(r, res == 0 ? name : "");
}

// ---- Table: questions through a cursor opened for the call ------------------------------------

int tbIsEmpty(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "isEmpty");
  bool empty = false;
  {
    TableCursor tc(t);
    if (tc.res == 0) {
      DWORD n = 0;
      int res = Engine().recordCount(tc.c.cursor(), &n);
      if (res)
        kelWarnResult(res);
      else
        empty = n == 0;
    }
  }
  bracket.leave();
  return setLogical(r, empty);
}

}  // namespace krsesprocs
// The number of a field given by name (0 for none) or by number.
WORD fieldOfArg(CursorObj* c, kelDatum* v, const char* method) {
  v = kelResolveOperand(v);
  if (kelIsString(v) || kelIsValueProp(v)) {
    std::string name = textArg(v, method);
    return FMfieldNumber(c->link, name.c_str(), 1);
  }
  std::int32_t n = longArg(v, method);
  return n >= 1 && n <= c->fieldCount() ? WORD(n) : 0;
}
namespace krsesprocs {

// 21: a name is looked up; any other value is answered as a SmallInt, unchanged.
int tbFieldNo(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[1 - 1], "fieldNo");
  D* v = kelResolveOperand(a[1]);
  std::int32_t answer = 0;
  if (kelIsString(v) || kelIsValueProp(v)) {
    TableCursor tc(t);
    if (tc.res == 0) answer = fieldOfArg(&tc.c, v, "fieldNo");
  } else {
    answer = std::int16_t(longArg(v, "fieldNo"));
  }
  bracket.leave();
  return setSmall(r, answer);
}
// 22 and 23: "unknown" until the field is found.
template <bool Type>
int tbFieldText(int, A a, D* r) {
  const char* method = Type ? "fieldType" : "fieldName";
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], method);
  std::string answer = "unknown";
  {
    TableCursor tc(t);
    if (tc.res) {
      kelWarnContext(kCtxTable, method);
    } else if (WORD n = fieldOfArg(&tc.c, a[1], method)) {
      const char* text = Type ? kelFieldTypeName(FMfieldType(tc.c.link, n), FMfieldSubType(tc.c.link, n))
                              : FMnameOfField(tc.c.link, n);
      if (text) answer = text;
    }
  }
  bracket.leave();
  return setText(r, answer);
}
// 47 (a flag) and 48 (true).
int tbShowDeleted(int n, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "showDeleted");
  t->showDeleted = n > 1 ? logicalArg(a[1], "showDeleted") : true;
  return setLogical(r, true);
}

constexpr std::uint8_t B = kelClassDatabase, S = kelClassSession, Tb = kelClassTable;

const kelRoutineBinding kBindings[] = {
    {B, 4, "open", dbOpenParams<true>},
    {B, 5, "open", dbOpenParams<false>},
    {B, 17, "beginTransaction", dbBeginWord},
    {B, 18, "beginTransaction", dbBeginWord},
    {B, 19, "commitTransaction", dbEndTransaction<0>},
    {B, 20, "rollbackTransaction", dbEndTransaction<2>},
    {B, 23, "setMaxRows", dbSetMaxRows},
    {B, 24, "getMaxRows", dbGetMaxRows},
    {B, 53, "getQueryRestartOptions", dbGetRestart<1>},
    {B, 94, "enumCapabilities", dbEnumCapabilities<2>},
    {B, 95, "enumCapabilities", dbEnumCapabilities<3>},
    {B, 54, "getQueryRestartOptions", dbGetRestart<0>},
    {B, 55, "setQueryRestartOptions", dbSetRestart<1>},
    {B, 56, "setQueryRestartOptions", dbSetRestart<0>},
    {S, 3, "AddPassword", sePassword<1, true>},
    {S, 4, "RemovePassword", sePassword<1, false>},
    {S, 5, "RemoveAllPasswords", seRemoveAllPasswords<1>},
    {S, 6, "AddPassword", sePassword<0, true>},
    {S, 7, "RemovePassword", sePassword<0, false>},
    {S, 8, "RemoveAllPasswords", seRemoveAllPasswords<0>},
    {S, 17, "addAlias", seAddAliasLike<0>},
    {S, 18, "addAlias", seAddAliasLike<1>},
    {S, 19, "addAlias", seAddAliasPath<0>},
    {S, 20, "addAlias", seAddAliasPath<1>},
    {S, 21, "addAlias", seAddAliasParams<0>},
    {S, 22, "addAlias", seAddAliasParams<1>},
    {S, 23, "removeAlias", seRemoveAlias<0>},
    {S, 24, "removeAlias", seRemoveAlias<1>},
    {S, 25, "setAliasProperty", seSetAliasProperty<0>},
    {S, 26, "getAliasProperty", seGetAliasProperty<0>},
    {S, 27, "getAliasPath", seGetAliasPath<0>},
    {S, 28, "setAliasPath", seSetAliasPath<0>},
    {S, 29, "setAliasPassword", seSetAliasPassword<0>},
    {S, 30, "setAliasProperty", seSetAliasProperty<1>},
    {S, 34, "setAliasPassword", seSetAliasPassword<1>},
    {S, 31, "getAliasProperty", seGetAliasProperty<1>},
    {S, 32, "getAliasPath", seGetAliasPath<1>},
    {S, 33, "setAliasPath", seSetAliasPath<1>},
    {S, 51, "isBlankZero", seIsBlankZero<1>},
    {S, 52, "isBlankZero", seIsBlankZero<0>},
    {S, 53, "blankAsZero", seBlankAsZero<1>},
    {S, 54, "blankAsZero", seBlankAsZero<0>},
    {S, 59, "IgnoreCaseInLocate", seSetLocateOption<true>},
    {S, 60, "IgnoreCaseInLocate", seSetLocateOption<true>},
    {S, 61, "IsIgnoreCaseInLocate", seLocateOption<true>},
    {S, 62, "AdvancedWildCardsInLocate", seSetLocateOption<false>},
    {S, 63, "AdvancedWildCardsInLocate", seSetLocateOption<false>},
    {S, 64, "isAdvancedWildCardsInLocate", seLocateOption<false>},
    {S, 65, "saveCFG", seSaveCfg<1, true>},
    {S, 66, "saveCFG", seSaveCfg<0, true>},
    {S, 67, "saveCFG", seSaveCfg<1, false>},
    {S, 68, "saveCFG", seSaveCfg<0, false>},
    {S, 69, "getNetUserName", seNetUserName<0>},
    {S, 73, "loadProjectAliases", seLoadProjectAliasesOf},
    {S, 74, "loadProjectAliases", seLoadProjectAliases},
    {S, 75, "saveProjectAliases", seSaveProjectAliases<1, true>},
    {S, 76, "saveProjectAliases", seSaveProjectAliases<0, true>},
    {S, 77, "saveProjectAliases", seSaveProjectAliases<1, false>},
    {S, 78, "saveProjectAliases", seSaveProjectAliases<0, false>},
    {S, 70, "getNetUserName", seNetUserName<1>},
    {S, 79, "addProjectAlias", seAddProjectLike<0>},
    {S, 80, "addProjectAlias", seAddProjectLike<1>},
    {S, 81, "addProjectAlias", seAddProjectPath<0>},
    {S, 82, "addProjectAlias", seAddProjectPath<1>},
    {S, 83, "addProjectAlias", seAddProjectParams<0>},
    {S, 84, "addProjectAlias", seAddProjectParams<1>},
    {S, 85, "removeProjectAlias", seRemoveProjectAlias<0>},
    {S, 86, "removeProjectAlias", seRemoveProjectAlias<1>},
    {S, 87, "convertFieldInfo", seConvertFieldInfo},
    {Tb, 9, "isEmpty", tbIsEmpty},
    {Tb, 21, "fieldNo", tbFieldNo},
    {Tb, 22, "fieldType", tbFieldText<true>},
    {Tb, 23, "fieldName", tbFieldText<false>},
    {Tb, 47, "showDeleted", tbShowDeleted},
    {Tb, 48, "showDeleted", tbShowDeleted},
};

}  // namespace krsesprocs

const kelRoutineBinding* kelSessionObjectBindings(int* count) {
  *count = int(sizeof krsesprocs::kBindings / sizeof krsesprocs::kBindings[0]);
  return krsesprocs::kBindings;
}

}  // namespace keldb
